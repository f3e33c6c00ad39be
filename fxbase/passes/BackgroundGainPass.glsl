// Background gain pass, over the plate into two targets at once. The gain target (larger,
// a power of two; the texels outside the plate stay 0 from its creation): per texel this
// frame's luma and the plate's, both weighted by last frame's background (1 - matte, the
// matte riding in the plate's alpha), last frame's matte, and 1 in alpha; its mipmap chain
// then averages them. The reading target: each texel read against the plate once
// (bgReading), for the learn pass's box filter, which applies this frame's gain.
// Follows the shared pieces luma_weights, picture_read and the background piece.

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform sampler2D plateTexture;
uniform vec2 plateSize;

layout(location = 0) out vec4 gainSums;
layout(location = 1) out vec4 reading;

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    vec3 c = bgStraight(pictureAt(inputTexture, maxUV, (vec2(t) + 0.5) / plateSize));
    vec4 plate = texelFetch(plateTexture, t, 0);
    float weight = 1.0 - plate.a;
    gainSums = vec4(weight * dot(c, kLumaWeights), weight * dot(plate.rgb, kLumaWeights), plate.a, 1.0);
    reading = bgReading(c, plate.rgb);
}
