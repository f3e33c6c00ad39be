// Reveal pass at the stabilised input's size: where the two newest stabilised frames differ
// in luma or alpha over a small area, with a soft trail that fades. Laid out like the
// stabilised copy, which the main pass reads as its input.
//   r = trail, g = raw motion, b = 0, a = 1
// Follows the shared piece luma_weights (the pass registry puts it first).

uniform sampler2D curTex;  // newest stabilised frame
uniform sampler2D prevTex; // the stabilised frame before it
uniform sampler2D histTex; // last frame's reveal field
uniform vec2 texel;        // one texel of these textures
uniform float thr;         // change that counts
uniform float decay;       // per-frame fade of the trail
uniform float warm;        // 0 while the frames fill in: detect nothing

in vec2 uv;
out vec4 fragColor;

const float kAlphaWeight = 0.8;
// The trail is stored in 16 bits. Once the fade per frame falls below half a step, rounding
// to the nearest step would hold the trail forever; fading by a little more than half a step
// at least lets it reach 0. That happens only far below 0.02, where the reveal shows nothing,
// so what shows follows time at any frame rate.
const float kMinFade = 0.6 / 65535.0;

float changedAt(vec2 q)
{
    vec4 c = texture(curTex, q);
    vec4 k = texture(prevTex, q);
    float d = max(abs(dot(c.rgb, kLumaWeights) - dot(k.rgb, kLumaWeights)), kAlphaWeight * abs(c.a - k.a));
    return d >= thr ? 1.0 : 0.0;
}

void main()
{
    // Isolated pixels (noise) do not count; an area of changed pixels does.
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            n += changedAt(uv + vec2(i, j) * texel);
    float raw = smoothstep(2.5, 5.0, n) * warm;

    float hb =
        0.5 * texture(histTex, uv).r +
        0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r + texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                 texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r + texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, min(hb * decay, hb - kMinFade));

    fragColor = vec4(h, raw, 0.0, 1.0);
}
