// Debris culling: for each screen tile (one fragment per tile), the list of pieces the
// rendering pass has to visit there, so that its pixels skip the rest without reading them.
//
// Why no contribution can be lost: the rendering pass changes nothing at a pixel for a
// piece unless the piece's contact shadow there is above 0 (it is near the floor line:
// height above the floor below kShadowHeight, the pixel below kShadowBand) or the pixel is
// in reach and the piece not dead (|P - cp| <= |ext| and not life <= 0). A shadow of 0
// changes nothing, as the pass keeps the largest shadow. Every pixel whose uv lies in the
// tile's rectangle R, grown by kUvSlack, has P in R_P = (R.x x aspect, R.y). So
//   - a shadow above 0 at some pixel of the tile => the height test holds, R reaches below
//     kShadowBand, and unless a term is not a number: life >= kShadowLife and
//     (P.x - cp.x)^2 <= kShadowCutoff x shadowSpread(sz0) for some P.x of R_P (beyond it
//     the exp is 0); listed when all those hold for the nearest P.x, with kReachSlack, or a
//     term is not a number;
//   - in reach at some pixel P of the tile => distance(cp, R_P) <= |P - cp| <= |ext|; listed
//     when distance(cp, R_P) <= |ext| (1 + kReachSlack) + kReachSlackAbs.
// The slacks are orders of magnitude above the float rounding of either pass, and kUvSlack
// also covers a pixel whose uv x tiles rounds into the neighbouring tile. Both passes take
// cp, sz0 and ext from pieceReach and the shadow's terms from DebrisReach.glsl, and test
// life as it stands, so a NaN fails the same comparisons in both. Listing more than needed
// changes nothing: the rendering pass still applies its own per-pixel tests, to the listed
// pieces, in ascending order.
//
// Follows the constants written from the C++ side (DebrisGlslConstants.h), DebrisShared.glsl
// and DebrisReach.glsl; the program text puts them first.

uniform sampler2D s0Tex; // current state
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform vec2 tileGrid; // tiles across and down the output
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mLife;
uniform float mQuant;
uniform int mShape; // the material's DebrisShape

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

    // kScreenTileListWords words of kScreenTileListBits bits, one per channel, where every
    // whole number below 2^24 is exact in float. Bit b of word w stands for piece
    // kScreenTileListBits w + b.
    vec4 list = vec4(0.0);
    for (int w = 0; w < kScreenTileListWords; ++w) {
        uint words = 0u;
        for (int b = 0; b < kScreenTileListBits; ++b) {
            int i = kScreenTileListBits * w + b;
            vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
            float life = texelFetch(s1Tex, ivec2(i, 0), 0).r;
            vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
            float dz = texelFetch(s3Tex, ivec2(i, 0), 0).r;
            PieceReach r = pieceReach(s0, s2.r, dz, aspect, mStretch, mExpand, mFlutA, lastDt);
            vec2 d = r.cp - clamp(r.cp, loP, hiP); // to the nearest point of R_P

            bool listed = false;
            if (reachesShadowBand && s0.y - kFloorY < kShadowHeight + kHeightSlack) {
                // Its shadow is exactly 0 all over the tile if it is dead or the tile lies
                // beyond kShadowCutoff to its side, as long as every term is a number:
                // tested explicitly, as compilers may fold NaNs out of comparisons.
                bool numbers = !any(isnan(vec3(life, r.cp.x, r.sz0))) && !any(isinf(vec2(r.cp.x, r.sz0)));
                bool nil = life < kShadowLife || d.x * d.x > kShadowCutoff * shadowSpread(r.sz0) * (1.0 + kReachSlack);
                listed = !(numbers && nil);
            }
            if (!listed && !(life <= 0.0)) {
                float reach = abs(r.ext) * (1.0 + kReachSlack) + kReachSlackAbs;
                listed = dot(d, d) <= reach * reach;
                if (listed && hasShapeReach(mShape, mQuant)) {
                    PieceShape sh = pieceShape(r, life, s2.g, mLife, mExpand, mFlutA, mFlutW, lastDt);
                    vec4 terms = vec4(sh.fl, sh.sz, sh.blurLen);
                    vec2 centre = r.cp + sh.fl;
                    vec2 ds = centre - clamp(centre, loP, hiP);
                    float bound =
                        shapeReach(sh.endB) * sh.sz * (1.0 + sh.blurLen) * (1.0 + kReachSlack) + kReachSlackAbs;
                    bool numbers = !any(isnan(terms)) && !any(isinf(terms)) && !isnan(sh.endB);
                    listed = !(numbers && dot(ds, ds) > bound * bound);
                }
            }
            if (listed)
                words |= 1u << uint(b);
        }
        list[w] = float(words);
    }
    fragColor = list;
}
