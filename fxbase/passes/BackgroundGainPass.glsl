// Background gain pass, over the whole power-of-two gain target: per field texel this
// frame's luma and the plate's, both weighted by last frame's background (1 - mask), last
// frame's mask, and 1 in alpha; 0 outside the field. Its mipmap chain then averages them.
// Follows the shared pieces luma_weights, picture_read and the background piece.

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform sampler2D plateTexture;
uniform sampler2D matteTexture;
uniform vec2 fieldSize;

out vec4 fragColor;

void main()
{
    vec2 texel = floor(gl_FragCoord.xy);
    if (any(greaterThanEqual(texel, fieldSize))) {
        fragColor = vec4(0.0);
        return;
    }
    ivec2 t = ivec2(texel);
    vec3 c = bgStraight(pictureAt(inputTexture, maxUV, (texel + 0.5) / fieldSize));
    vec3 plate = texelFetch(plateTexture, t, 0).rgb;
    float mask = texelFetch(matteTexture, t, 0).r;
    float weight = 1.0 - mask;
    fragColor = vec4(weight * dot(c, kLumaWeights), weight * dot(plate, kLumaWeights), mask, 1.0);
}
