// Motion pass at field size: raw motion from the change of luma against last frame's, and a
// history that keeps the larger of this frame's motion and last frame's trail, blurred a
// little and faded, so trails spread out and die away instead of sticking.
//   r = history, g = raw motion, b = luma (next frame's reference), a = 1
// Follows the shared pieces luma_weights and picture_read (the pass registry puts them first).

uniform sampler2D inputTexture; // the (stabilised) input, premultiplied
uniform sampler2D prevTex;      // last frame's motion field
uniform vec2 maxUV;             // picture size / input texture size
uniform vec2 fieldTexel;        // one field texel in uv
uniform float sens;             // 0 needs large luma changes, 1 registers small ones
uniform float decay;            // per-frame fade of the trail
uniform float warm;             // 0 while the reference luma fills in: detect nothing

in vec2 uv;
out vec4 fragColor;

float lumaAt(vec2 p)
{
    return dot(pictureAt(inputTexture, maxUV, p).rgb, kLumaWeights);
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float lc = 0.25 * (lumaAt(uv + vec2(-o.x, -o.y)) + lumaAt(uv + vec2(o.x, -o.y)) + lumaAt(uv + vec2(-o.x, o.y)) +
                       lumaAt(uv + vec2(o.x, o.y)));
    vec4 p = texture(prevTex, uv);

    float thr = mix(0.14, 0.012, sens);
    float raw = smoothstep(thr, 2.5 * thr + 0.02, abs(lc - p.b)) * warm;

    float nb =
        0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r + texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r + texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float hist = max(raw, mix(p.r, nb, 0.5) * decay);

    fragColor = vec4(hist, raw, lc, 1.0);
}
