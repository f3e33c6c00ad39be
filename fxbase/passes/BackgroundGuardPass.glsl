// Background guard pass, into one texel: r how long more than kGuardShare of the field has
// read as foreground (last frame's matte, the mean the gain target holds in b over a),
// g the seconds of fast relearning left (fx::AdvanceGuard). Follows luma_weights,
// picture_read and the background piece.

uniform sampler2D guardTexture; // last frame's state
uniform sampler2D gainTexture;
uniform int gainLevel;
uniform float dt;

out vec4 fragColor;

void main()
{
    vec2 state = texelFetch(guardTexture, ivec2(0), 0).rg;
    vec4 sums = texelFetch(gainTexture, ivec2(0), gainLevel);
    float share = sums.a > 0.0 ? sums.b / sums.a : 0.0;
    float step = max(dt, 0.0);
    float relearnLeft = max(0.0, state.g - step);
    float crowded = share > kGuardShare ? state.r + step : 0.0;
    if (crowded >= kGuardSeconds) {
        crowded = 0.0;
        relearnLeft = kRelearnSeconds;
    }
    fragColor = vec4(crowded, relearnLeft, 0.0, 1.0);
}
