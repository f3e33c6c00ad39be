// Body physics, per field texel: the body's velocity from Lucas-Kanade optical flow on the
// mask field, spread over its neighbours, and a damped spring that the body's acceleration
// pushes the other way, so an effect displaced by it trails a moving body and overshoots
// when it stops.
//
// One pass evaluates the window once and writes both targets:
//   physicsOut: rg body velocity,   ba spring displacement
//   springOut:  rg spring velocity, b/a this frame's mask field g/a
// The spring field's b/a are next frame's "previous signal" for the temporal derivative.
//
// Follows PhysicsWindow.glsl (the window's size); the registry puts it first.

uniform sampler2D fieldTex; // mask field: r mask, g small blur, b large blur, a luma
uniform sampler2D physTex;  // last physics field
uniform sampler2D physVTex; // last spring field
uniform sampler2D quietTex; // per block of field texels, 1 where the window reads only zero
uniform int quietBlock;     // (PhysicsQuietPass.glsl)
uniform vec2 fieldTexel;    // one field texel in uv
uniform float dt;           // frame step in seconds, 1/240 .. 1/15
uniform float warm;         // 0 during the cold frames after the fields were created
uniform float inertia;      // drive strength, 0 .. 2

in vec2 uv;
layout(location = 0) out vec4 physicsOut;
layout(location = 1) out vec4 springOut;

// Tracking signal: mostly the blurred mask (smooth, so its gradient exists around the
// body), with some luma so that motion inside a solid silhouette still registers.
const vec2 kSignalWeights = vec2(0.75, 0.25); // applied to (g, a)

const float kWindowFalloff = 0.25;        // weight exp(-(i^2 + j^2) * falloff)
const float kRegularisation = 0.02;       // lambda = 0.02 tr + 0.001: keeps edges (one
const float kRegularisationFloor = 0.001; // strong gradient direction) well posed
const float kMinDeterminant = 1e-6;

const float kFlowLimit = 4.0;     // uv/s per component
const float kNoiseFlowLow = 0.03; // slower flows are keying or sensor noise
const float kNoiseFlowHigh = 0.09;
const float kTrustLow = 20.0; // structure tensor trace: flat below, trusted above
const float kTrustHigh = 200.0;
const float kNewFlowShare = 0.6;

const int kNeighbours = 8;
const float kNeighbourRadius = 2.5; // texels
const float kNeighbourBase = 0.3;   // + small blur: texels inside the body count more
const float kOwnShare = 0.35;       // own past velocity against the neighbours'
const float kDecayOutside = 4.0;    // 1/s: 0.25 s time constant in empty space
const float kDecayInside = 1.5;     // 1/s: 0.67 s inside the body

const float kStiffness = 101.0;   // about 1.6 Hz
const float kDampingRatio = 0.35; // underdamped: a stop overshoots visibly
const float kDamping = 2.0 * kDampingRatio * sqrt(kStiffness);
const float kAccelerationLimit = 6.0;  // uv/s^2 per component
const float kDriveGain = 3.0;          // times inertia
const float kDisplacementLimit = 0.08; // uv per component

const float kTwoPi = 6.2831853;

float signalAt(vec2 p)
{
    return dot(texture(fieldTex, p).ga, kSignalWeights);
}

float previousSignalAt(vec2 p)
{
    return dot(texture(physVTex, p).ba, kSignalWeights);
}

// Lucas-Kanade with Tikhonov regularisation; also returns the structure tensor's trace,
// which says how much the window can be trusted.
vec2 opticalFlow(out float trace)
{
    vec2 e = fieldTexel;
    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    // In a quiet block every difference below is exactly zero and so is every sum: they
    // keep their zeros unread, and the solve after the window gives what it always gives.
    bool quiet = texelFetch(quietTex, ivec2(gl_FragCoord.xy) / quietBlock, 0).r > 0.5;
    if (!quiet) {
        for (int j = -kWindowRadius; j <= kWindowRadius; ++j) {
            for (int i = -kWindowRadius; i <= kWindowRadius; ++i) {
                vec2 q = uv + vec2(float(i), float(j)) * e * kWindowSpacing;
                // Central differences, in signal units per uv.
                vec2 g = vec2(signalAt(q + vec2(e.x, 0.0)) - signalAt(q - vec2(e.x, 0.0)),
                              signalAt(q + vec2(0.0, e.y)) - signalAt(q - vec2(0.0, e.y))) /
                         (2.0 * e);
                float t = (signalAt(q) - previousSignalAt(q)) / dt;
                float w = exp(-float(i * i + j * j) * kWindowFalloff);
                sxx += g.x * g.x * w;
                sxy += g.x * g.y * w;
                syy += g.y * g.y * w;
                sxt += g.x * t * w;
                syt += g.y * t * w;
            }
        }
    }
    trace = sxx + syy;
    float lambda = kRegularisation * trace + kRegularisationFloor;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 flow = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) / max(det, kMinDeterminant);
    flow = clamp(flow, -kFlowLimit, kFlowLimit);
    return flow * smoothstep(kNoiseFlowLow, kNoiseFlowHigh, length(flow));
}

// Weighted mean of last frame's velocity on a ring around the texel, so limbs move as a
// whole rather than only along their edges.
vec2 neighbourVelocity()
{
    vec2 sum = vec2(0.0);
    float weightSum = 0.0;
    for (int k = 0; k < kNeighbours; ++k) {
        float angle = kTwoPi * float(k) / float(kNeighbours);
        vec2 q = uv + vec2(cos(angle), sin(angle)) * fieldTexel * kNeighbourRadius;
        float m = kNeighbourBase + texture(fieldTex, q).g;
        sum += m * texture(physTex, q).rg;
        weightSum += m;
    }
    return sum / weightSum;
}

void main()
{
    vec4 field = texture(fieldTex, uv);
    vec4 past = texture(physTex, uv);    // rg velocity, ba displacement
    vec4 spring = texture(physVTex, uv); // rg spring velocity

    float trace;
    vec2 flow = opticalFlow(trace);
    float trust = smoothstep(kTrustLow, kTrustHigh, trace) * warm;

    float inside = smoothstep(0.3, 0.7, field.g);
    float keep = exp(-dt * mix(kDecayOutside, kDecayInside, inside));
    vec2 carried = mix(neighbourVelocity(), past.rg, kOwnShare) * keep;
    vec2 velocity = mix(carried, flow, kNewFlowShare * trust) * warm;

    // Semi-implicit Euler: the new spring velocity moves the displacement.
    vec2 acceleration = clamp((velocity - past.rg) / dt, -kAccelerationLimit, kAccelerationLimit);
    vec2 springVelocity =
        spring.rg + (-kStiffness * past.ba - kDamping * spring.rg - kDriveGain * inertia * acceleration) * dt;
    vec2 displacement = clamp(past.ba + springVelocity * dt, -kDisplacementLimit, kDisplacementLimit);

    physicsOut = vec4(velocity, displacement * warm);
    springOut = vec4(springVelocity * warm, field.g, field.a);
}
