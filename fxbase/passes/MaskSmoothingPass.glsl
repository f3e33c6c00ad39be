// Mask smoothing: every channel of the blurred mask field follows small changes slowly and
// large ones at once, so outlines drawn from it stop boiling but keep up with the body.

uniform sampler2D curTex;  // this frame's blurred mask field
uniform sampler2D prevTex; // last frame's smoothed mask field
uniform float amin;        // smallest share of the new frame; 1 turns smoothing off
uniform float warm;        // 0 while the history is being filled: pass through

in vec2 uv;
out vec4 fragColor;

const vec4 kSmallChange = vec4(0.06);
const vec4 kLargeChange = vec4(0.35);

void main()
{
    vec4 c = texture(curTex, uv);
    vec4 p = texture(prevTex, uv);
    vec4 a = clamp(amin + smoothstep(kSmallChange, kLargeChange, abs(c - p)), 0.0, 1.0);
    fragColor = warm > 0.5 ? mix(p, c, a) : c;
}
