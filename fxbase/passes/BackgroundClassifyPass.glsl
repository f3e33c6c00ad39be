// Background classify pass, at field size: each texel of the 3 x 3 box read against the
// plate scaled by the gain, and the texel foreground when more than kBoxShare of the box
// is, so that camera noise does not speckle. r: the matte (0 or 1), g: the texel's own
// brightness ratio, for the learn pass. Follows luma_weights, picture_read and the
// background piece.

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform sampler2D plateTexture;
uniform sampler2D gainTexture;
uniform int gainLevel;
uniform vec2 fieldSize;

out vec4 fragColor;

vec2 readTexel(ivec2 t, float gain)
{
    vec3 c = bgStraight(pictureAt(inputTexture, maxUV, (vec2(t) + 0.5) / fieldSize));
    return bgRead(c, texelFetch(plateTexture, t, 0).rgb, gain);
}

void main()
{
    float gain = bgGain(gainTexture, gainLevel);
    ivec2 t = ivec2(gl_FragCoord.xy);
    ivec2 last = ivec2(fieldSize) - 1;
    float foreground = 0.0;
    for (int dy = -kBoxRadius; dy <= kBoxRadius; ++dy)
        for (int dx = -kBoxRadius; dx <= kBoxRadius; ++dx)
            foreground += readTexel(clamp(t + ivec2(dx, dy), ivec2(0), last), gain).x;
    float side = float(2 * kBoxRadius + 1);
    float mask = foreground > kBoxShare * side * side ? 1.0 : 0.0;
    fragColor = vec4(mask, readTexel(t, gain).y, 0.0, 1.0);
}
