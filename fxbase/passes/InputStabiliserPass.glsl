// Input stabiliser: a copy of the picture whose alpha follows small changes slowly and large
// ones at once, so a keyed edge stops flickering without lagging behind real movement.
// Colour is never smoothed, only filled in where the alpha has vanished. The copy covers the
// picture alone, never the padding of a larger host texture, so its texels never blend the
// padding in.
// Follows the shared piece picture_read (the pass registry puts it first).

uniform sampler2D inputTexture; // the host's input, premultiplied
uniform vec2 maxUV;             // the picture's corner in the host's texture
uniform sampler2D prevTex;      // last frame's stabilised copy, premultiplied
uniform float amin;             // smallest share of the new frame per frame
uniform float warm;             // 0 while the history is being filled: pass through

in vec2 uv;
out vec4 fragColor;

// Alpha changes below the first edge move at the floor rate, from the second on at once.
const float kSmallChange = 0.1;
const float kLargeChange = 0.45;
// Below this alpha the current colour is too faint to trust after un-premultiplying.
const float kOwnColourAlpha = 0.02;
const float kPrevColourAlpha = 1e-3;
// Closer to the input than half an 8-bit level, the smoothed alpha would show as the input's
// level anyway; taking the input there ends the tail exactly (a fade reaches 0) instead of
// creeping by the last fractions of a level.
const float kSettled = 0.5 / 255.0;

void main()
{
    // The texels a tight texture gives at uv. No stop at the last texel centre as in
    // pictureAt: the copy is never larger than the picture, so no tap reaches the padding.
    vec4 c = texture(inputTexture, pictureCoord(vec2(textureSize(inputTexture, 0)), maxUV, uv));
    vec4 p = texture(prevTex, uv);

    float k = clamp(amin + smoothstep(kSmallChange, kLargeChange, abs(c.a - p.a)), 0.0, 1.0);
    float a = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    if (abs(c.a - a) < kSettled)
        a = c.a;

    // A fading edge keeps the colour it had, rather than darkening towards black.
    vec3 rgb = vec3(0.0);
    if (c.a > kOwnColourAlpha)
        rgb = c.rgb / c.a;
    else if (p.a > kPrevColourAlpha)
        rgb = p.rgb / p.a;

    fragColor = vec4(rgb * a, a);
}
