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

PieceReach pieceReach(vec4 s0, float size, float dz, float aspect, float stretch, float expand, float flutA,
                      float dt)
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

// A tile's list of pieces: four words of 24 bits, one per channel of an RGBA32F texel,
// where every whole number below 2^24 is exact. Bit b of word w stands for piece 24 w + b.
const int kTileListWords = 4;
const int kTileListBits = 24;
