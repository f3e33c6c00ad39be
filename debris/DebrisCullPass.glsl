// Debris culling: for each screen tile (one fragment per tile), the list of pieces the
// rendering pass has to visit there, so that its pixels skip the rest without reading them.
//
// Why no contribution can be lost: the rendering pass changes nothing at a pixel for a
// piece unless the piece is near the floor line there (height above the floor below
// kShadowHeight and the pixel below kShadowBand) or in reach and not dead (|P - cp| <= |ext|
// and not life <= 0). Every pixel whose uv lies in the tile's rectangle R, grown by
// kUvSlack, has P in R_P = (R.x x aspect, R.y). So
//   - near the floor line at some pixel of the tile => the height test holds and R reaches
//     below kShadowBand; listed without looking at life, as the rendering pass computes its
//     shadow term before looking at it;
//   - in reach at some pixel P of the tile => distance(cp, R_P) <= |P - cp| <= |ext|; listed
//     when distance(cp, R_P) <= |ext| (1 + kReachSlack) + kReachSlackAbs.
// The slacks are orders of magnitude above the float rounding of either pass, and kUvSlack
// also covers a pixel whose uv x tiles rounds into the neighbouring tile. Both passes take
// cp and ext from pieceReach (DebrisReach.glsl) and test life as it stands, so a NaN fails
// the same comparisons in both. Listing more than needed changes nothing: the rendering
// pass still applies its own per-pixel tests, to the listed pieces, in ascending order.
//
// Follows DebrisShared.glsl and DebrisReach.glsl; the registry puts them first.

uniform sampler2D s0Tex; // current state
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform vec2 tileGrid;   // tiles across and down the output
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;

in vec2 uv; // unused beyond the quad
out vec4 fragColor;

const float kUvSlack = 1e-4;
const float kReachSlack = 1e-3;
const float kReachSlackAbs = 1e-4;
const float kHeightSlack = 1e-4;

void main()
{
    vec2 tile = floor(gl_FragCoord.xy);
    vec2 lo = tile / tileGrid - kUvSlack;
    vec2 hi = (tile + 1.0) / tileGrid + kUvSlack;
    vec2 loP = vec2(lo.x * aspect, lo.y);
    vec2 hiP = vec2(hi.x * aspect, hi.y);
    bool reachesShadowBand = lo.y < kShadowBand;

    vec4 list = vec4(0.0);
    for (int w = 0; w < kTileListWords; ++w) {
        uint words = 0u;
        for (int b = 0; b < kTileListBits; ++b) {
            int i = kTileListBits * w + b;
            vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
            bool shadow = reachesShadowBand && s0.y - kFloorY < kShadowHeight + kHeightSlack;
            float life = texelFetch(s1Tex, ivec2(i, 0), 0).r;
            bool listed = shadow;
            if (!shadow && !(life <= 0.0)) {
                float size = texelFetch(s2Tex, ivec2(i, 0), 0).r;
                float dz = texelFetch(s3Tex, ivec2(i, 0), 0).r;
                PieceReach r = pieceReach(s0, size, dz, aspect, mStretch, mExpand, mFlutA, lastDt);
                vec2 d = r.cp - clamp(r.cp, loP, hiP); // to the nearest point of R_P
                float reach = abs(r.ext) * (1.0 + kReachSlack) + kReachSlackAbs;
                listed = dot(d, d) <= reach * reach;
            }
            if (listed)
                words |= 1u << uint(b);
        }
        list[w] = float(words);
    }
    fragColor = list;
}
