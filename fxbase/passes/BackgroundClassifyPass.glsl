// Background classify pass, at field size: a texel is foreground when more than
// kBoxShare of the 3 x 3 box around it read as foreground (the read pass), so that camera
// noise does not speckle. r: the matte (0 or 1), g: the texel's own brightness ratio, for
// the learn pass. Follows luma_weights, picture_read and the background piece.

uniform sampler2D readingTexture;
uniform vec2 fieldSize;

out vec4 fragColor;

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    ivec2 last = ivec2(fieldSize) - 1;
    float foreground = 0.0;
    for (int dy = -kBoxRadius; dy <= kBoxRadius; ++dy)
        for (int dx = -kBoxRadius; dx <= kBoxRadius; ++dx)
            foreground += texelFetch(readingTexture, clamp(t + ivec2(dx, dy), ivec2(0), last), 0).r;
    float side = float(2 * kBoxRadius + 1);
    float mask = foreground > kBoxShare * side * side ? 1.0 : 0.0;
    fragColor = vec4(mask, texelFetch(readingTexture, t, 0).g, 0.0, 1.0);
}
