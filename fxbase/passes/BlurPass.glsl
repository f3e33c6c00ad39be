// One axis of the mask field's two separable Gaussians. The horizontal pass blurs the mask
// (r) into g (sigma 2 texels) and b (sigma 12 texels); the vertical pass blurs g and b along
// the other axis. r and a pass through. Taps beyond the field clamp to its edge.

uniform sampler2D src;
uniform vec2 dir;        // one texel along the blur axis
uniform float passIndex; // 0 horizontal, 1 vertical

in vec2 uv;
out vec4 fragColor;

const int kSmallRadius = 4;      // 9 taps, exp(-i^2 / 8)
const int kLargeRadius = 7;      // 15 taps, exp(-i^2 / 32), ...
const float kLargeSpacing = 3.0; // ...every third texel, reaching +-21 texels

void main()
{
    vec4 c = texture(src, uv);
    bool horizontal = passIndex < 0.5;

    float smallSum = 0.0;
    float smallWeight = 0.0;
    for (int i = -kSmallRadius; i <= kSmallRadius; ++i) {
        float fi = float(i);
        float w = exp(-fi * fi / 8.0);
        vec4 s = texture(src, uv + dir * fi);
        smallSum += w * (horizontal ? s.r : s.g);
        smallWeight += w;
    }

    float largeSum = 0.0;
    float largeWeight = 0.0;
    for (int i = -kLargeRadius; i <= kLargeRadius; ++i) {
        float fi = float(i);
        float w = exp(-fi * fi / 32.0);
        vec4 s = texture(src, uv + dir * fi * kLargeSpacing);
        largeSum += w * (horizontal ? s.r : s.b);
        largeWeight += w;
    }

    fragColor = vec4(c.r, smallSum / smallWeight, largeSum / largeWeight, c.a);
}
