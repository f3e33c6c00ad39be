// Coordinates, hashes and noise on the GPU against CPU references.
//
// Hashes amplify rounding: the last step of hash21, hash22 and hash32 takes fract() of a
// product of up to about 2e4, where one float32 ulp is about 0.002, and a GPU that fuses or
// reorders the multiply-adds before it may round that product a few ulps differently
// (llvmpipe: up to 3 ulps, 0.006). The first step, fract(p * 0.1031), adds an error that
// grows with |p|, so hashes are compared on small integers and halves (|p| <= 8), where it
// stays far below that, modulo 1 (0.9999 matches 0.0001) and with a tolerance of 0.01. A
// wrong constant or swizzle gives errors spread over 0..0.5, so this still catches it.
// Value noise and fbm2 interpolate such hashes and inherit the tolerance; simplex noise
// works on exact small integers and matches to float rounding.
#include "GlTest.h"
#include "GpuEval.h"

#include <cmath>

namespace {

using namespace shref;

class Noise : public testsupport::GlTest {
protected:
    // Renders code over a w x h grid and returns the GPU image.
    Image Run(const std::string& code, int w, int h)
    {
        auto program = shtest::CompileFunctionProgram(code);
        EXPECT_TRUE(program) << program.Error();
        if (!program)
            return Image(w, h);
        return shtest::Render(*program, w, h);
    }
};

// The grid point of a texel, identical on both sides: halves from -8 to 8.
constexpr int kHashGrid = 33;
vec2 HashPoint(int x, int y)
{
    return vec2(float(x) * 0.5f - 8.0f, float(y) * 0.5f - 8.0f);
}
constexpr const char* kHashPoint = "vec2 p = floor( gl_FragCoord.xy ) * 0.5 - 8.0;\n";

TEST_F(Noise, HashesMatchOnSmallIntegersAndHalves)
{
    const Image a = Run(std::string("void main() {\n") + kHashPoint +
                            "fragColor = vec4( hash11( p.x + 0.25 * p.y ), hash21( p ), hash22( p ) ); }\n",
                        kHashGrid, kHashGrid);
    const Image b = Run(std::string("void main() {\n") + kHashPoint + "fragColor = vec4( hash32( p ), 0.0 ); }\n",
                        kHashGrid, kHashGrid);
    float worst = 0.0f;
    int distinct = 0;
    for (int y = 0; y < kHashGrid; ++y)
        for (int x = 0; x < kHashGrid; ++x) {
            const vec2 p = HashPoint(x, y);
            const vec2 h22 = hash22(p);
            const vec3 h32 = hash32(p);
            const vec4 ga = a.fetch(x, y), gb = b.fetch(x, y);
            const float cpu[7] = {hash11(p.x + 0.25f * p.y), hash21(p), h22.x, h22.y, h32.x, h32.y, h32.z};
            const float gpu[7] = {ga.x, ga.y, ga.z, ga.w, gb.x, gb.y, gb.z};
            for (int k = 0; k < 7; ++k) {
                EXPECT_GE(gpu[k], 0.0f);
                EXPECT_LT(gpu[k], 1.0f);
                worst = std::max(worst, shtest::WrappedDistance(gpu[k], cpu[k]));
            }
            // hash22 and hash32 differ only in their mixing swizzle; a swapped swizzle
            // would make them agree.
            distinct += std::fabs(h22.x - h32.x) > 1e-3f;
        }
    EXPECT_LE(worst, 1e-2f) << "hashes";
    EXPECT_GT(distinct, kHashGrid * kHashGrid / 2);
}

TEST_F(Noise, ValueAndSimplexNoiseMatch)
{
    // vnoise and fbm2 on a 2D grid, snoise and fbm3 on a slice of 3D space at an odd z; the
    // steps avoid lattice points so that floor() cannot land differently on the two sides.
    constexpr int w = 48, h = 40;
    const Image gpu = Run("void main() {\n"
                          "    vec2 t = floor( gl_FragCoord.xy );\n"
                          "    vec2 p = t * 0.173 - 4.1;\n"
                          "    vec3 v = vec3( t * 0.131 - 3.05, 0.77 );\n"
                          "    fragColor = vec4( vnoise( p ), fbm2( p * 0.4 ), snoise( v ), fbm3( v * 0.5 ) );\n"
                          "}\n",
                          w, h);
    Image cpu(w, h);
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const vec2 t{float(x), float(y)};
            const vec2 p = t * 0.173f - 4.1f;
            const vec3 v(t * 0.131f - 3.05f, 0.77f);
            const float s = snoise(v);
            lo = std::min(lo, s), hi = std::max(hi, s);
            cpu.set(x, y, vec4(vnoise(p), fbm2(p * 0.4f), s, fbm3(v * 0.5f)));
        }
    const float tolerance[4] = {1e-2f, 1e-2f, 1e-5f, 1e-5f};
    const char* names[4] = {"vnoise", "fbm2", "snoise", "fbm3"};
    for (int c = 0; c < 4; ++c) {
        float worst = 0.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                worst = std::max(worst, std::fabs(gpu.fetch(x, y)[c] - cpu.fetch(x, y)[c]));
        EXPECT_LE(worst, tolerance[c]) << names[c];
    }
    // A real simplex field over this slice spans most of -1..1.
    EXPECT_LT(lo, -0.5f);
    EXPECT_GT(hi, 0.5f);
}

TEST_F(Noise, CoordinatesFollowTheViewport)
{
    auto program =
        shtest::CompileFunctionProgram("void main() {\n"
                                       "    vec2 r = rot2( 1.3 ) * vec2( 0.8, -0.35 );\n"
                                       "    if( gl_FragCoord.x < 1.0 )\n"
                                       "        fragColor = vec4( ASPECT(), PX(), toP( vec2( 0.5, 0.25 ) ) );\n"
                                       "    else\n"
                                       "        fragColor = vec4( toUV( vec2( 0.9, 0.3 ) ), r );\n"
                                       "}\n");
    ASSERT_TRUE(program) << program.Error();
    const struct {
        float w, h;
    } viewports[] = {{1920, 1080}, {720, 1280}, {640, 0}, {1, 1}};
    for (const auto& vp : viewports) {
        SCOPED_TRACE(std::to_string(vp.w) + " x " + std::to_string(vp.h));
        program->SetVec2("resolution", vp.w, vp.h);
        const Image out = shtest::Render(*program, 2, 1);
        const float height = std::max(vp.h, 1.0f); // a zero height counts as one pixel
        const float aspect = vp.w / height;
        const vec4 a = out.fetch(0, 0), b = out.fetch(1, 0);
        EXPECT_NEAR(a.x, aspect, 1e-5f * aspect);
        EXPECT_NEAR(a.y, 1.0f / height, 1e-7f);
        EXPECT_NEAR(a.z, 0.5f * aspect, 1e-5f * aspect);
        EXPECT_EQ(a.w, 0.25f);
        EXPECT_NEAR(b.x, 0.9f / aspect, 1e-6f);
        EXPECT_EQ(b.y, 0.3f);
        const vec2 r = rot2mul(1.3f, vec2(0.8f, -0.35f));
        EXPECT_NEAR(b.z, r.x, 1e-5f);
        EXPECT_NEAR(b.w, r.y, 1e-5f);
    }
    // rot2 turns counter-clockwise.
    const vec2 quarter = rot2mul(1.5707963f, vec2(1, 0));
    EXPECT_NEAR(quarter.x, 0.0f, 1e-6f);
    EXPECT_NEAR(quarter.y, 1.0f, 1e-6f);
}

} // namespace
