// Mask pass: per field texel, the performer's coverage (r) and the premultiplied luma (a) of
// the input, each the mean of four taps a quarter field texel from the texel centre so that
// linear filtering averages a small neighbourhood of the input. g and b are left to the blur.
// Follows the shared pieces luma_weights and picture_read (the pass registry puts them first).

uniform sampler2D inputTexture;
uniform vec2 maxUV;             // picture size / input texture size
uniform vec2 fieldTexel;        // one field texel in uv
uniform float maskMode;         // 0 alpha, 1 luma key, 2 background, 3 full frame; anything else acts as alpha
uniform sampler2D matteTexture; // the background plate, its alpha the matte, filtered (mode 2)
uniform bool matteReady;        // false: no plate (its targets could not be made), the mask reads empty
uniform float lumaKey;

in vec2 uv;
out vec4 fragColor;

const float kMinAlpha = 1e-4;
const float kKeySoftness = 0.04;

void main()
{
    int mode = int(maskMode + 0.5);
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));

    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = pictureAt(inputTexture, maxUV, uv + taps[i]);
        vec3 straight = c.a > kMinAlpha ? c.rgb / c.a : vec3(0.0);
        float y = dot(straight, kLumaWeights);
        float cover;
        if (mode == 1) {
            // Fully transparent texels are never keyed in, whatever colour they carry.
            cover = smoothstep(lumaKey - kKeySoftness, lumaKey + kKeySoftness, y) * step(kMinAlpha, c.a);
        } else if (mode == 2) {
            cover = matteReady ? texture(matteTexture, uv + taps[i]).a : 0.0;
        } else if (mode == 3) {
            cover = 1.0;
        } else {
            cover = c.a;
        }
        m += cover;
        l += y * c.a;
    }
    fragColor = vec4(m * 0.25, 0.0, 0.0, l * 0.25);
}
