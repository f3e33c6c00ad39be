// Where a piece lies on screen and how far from there it can draw anything: the rule the
// rendering pass tests every pixel with and the culling pass tests every tile with, written
// once so that the two cannot drift apart. Screen positions are in P space, (uv.x x aspect,
// uv.y), so that distances are round.

const float kCameraDistance = 2.0; // frame heights
// A live piece whose height above the floor (s0.y - kFloorY) is below kShadowHeight casts
// a contact shadow on the pixels below kShadowBand (uv.y).
const float kFloorY = 0.03;
const float kShadowHeight = 0.2;
const float kShadowBand = 0.08;
// The shadow term is exp(-|sp|^2 / shadowSpread(sz0)) x ..., where sp is the pixel's
// offset from the piece's foot with its height scaled by 5 (sp.x = P.x - cp.x), and it is
// 0 unless life >= kShadowLife. Beyond kShadowCutoff the exp is 0 in float (e^-110 is far
// below the smallest float), so such pixels get exactly nothing from the piece.
const float kShadowLife = 0.001;
const float kShadowCutoff = 110.0;

float shadowSpread(float sz0)
{
    return max(2.0 * sz0 * sz0, 1e-6);
}

struct PieceReach {
    float persp; // nearer is bigger
    vec2 cp;     // screen centre, P space
    vec2 vP;     // screen velocity, P space per second
    float spd;   // length(vP)
    float sz0;   // size on screen
    float ext;   // nothing of the piece is drawn farther than |ext| from cp
};

PieceReach pieceReach(vec4 s0, float size, float dz, float aspect, float stretch, float expand, float flutA, float dt)
{
    PieceReach r;
    r.persp = kCameraDistance / max(kCameraDistance + dz, 0.35);
    vec2 frameCentre = vec2(0.5 * aspect, 0.5);
    r.cp = frameCentre + (vec2(s0.x * aspect, s0.y) - frameCentre) * r.persp;
    r.vP = vec2(s0.z * aspect, s0.w) * r.persp;
    r.spd = length(r.vP);
    r.sz0 = size * r.persp;
    r.ext = r.sz0 * (1.0 + 8.0 * stretch * r.spd) * (1.0 + expand) * 1.7 + 0.2 * flutA + 1.5 * r.spd * dt;
    return r;
}

// A live piece as the rendering pass shapes it this frame.
struct PieceShape {
    float age;     // seconds since birth
    float endB;    // near the end of its life it blurs into a blob: 0 .. 1
    float sz;      // size on screen, grown with age and with the end blur
    vec2 fl;       // flutter: the shape's offset from cp, P space
    float blurLen; // motion blur, in sizes
};

PieceShape pieceShape(PieceReach r, float life, float ph, float lifeTime, float expand, float flutA, float flutW,
                      float dt)
{
    PieceShape s;
    s.age = (1.0 - life) * lifeTime;
    s.endB = 1.0 - smoothstep(0.0, 0.5, life);
    // Guarded: a zero size would turn the shape coordinates into 0 / 0.
    s.sz = max(r.sz0 * (1.0 + expand * (1.0 - life)) * (1.0 + 0.35 * s.endB), 1e-6);
    s.fl = vec2(flutA / max(flutW, 1e-3) * sin(flutW * s.age + ph), 0.0) * r.persp;
    s.blurLen = r.spd * dt * 0.5 / max(s.sz, 1e-4);
    return s;
}

// Near the end of its life (end blur e above 0) a piece blurs into a fading blob: its
// coverage m becomes mix(m, min(m, b) + kBlobShare b, e) x (1 - kBlobFade e), with the blob
// b = kBlobHeight exp(-kBlobFalloff |lf|^2) in shape coordinates.
const float kBlobHeight = 0.85;
const float kBlobFalloff = 1.6;
const float kBlobShare = 0.35;
const float kBlobFade = 0.85;

// A torn fragment, polygon, leaf or grain (unless pixel-snapped, which moves it) adds
// nothing farther than shapeReach(endB) x sz x (1 + blurLen) from cp + fl. The motion-blur
// squeeze shortens the offset by at most 1 + blurLen, so there |lf| >= |l| >= shapeReach:
// outside every one of these outlines (none reaches kOutlineReach: a grain ends at |l| = 1,
// a leaf within |l.x| < 0.42, |l.y| <= 1), where only the blob is left, at most
// kBlobShare kBlobHeight e (1 - kBlobFade e) exp(-kBlobFalloff |l|^2), and the rendering
// pass skips what is not above 0.001. shapeReach keeps that below kDrawnLevel, a tenth under
// it, so float rounding in either pass cannot matter. Its largest value, at e = 0.59, is 1.69.
const float kOutlineReach = 1.09;
const float kDrawnLevel = 0.0009;

float shapeReach(float endB)
{
    float peak = kBlobShare * kBlobHeight * endB * (1.0 - kBlobFade * endB);
    float blob = peak > kDrawnLevel ? sqrt(log(peak / kDrawnLevel) / kBlobFalloff) : 0.0;
    return max(kOutlineReach, blob);
}

bool hasShapeReach(int shape, float quant)
{
    return !(quant > 0.5) &&
           (shape == kShapeFragment || shape == kShapePolygon || shape == kShapeLeaf || shape == kShapeGrain);
}
