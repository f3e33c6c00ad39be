// The shader-test helpers: a fragment program's output over the quad must match a CPU
// evaluation at the same texel centres, exactly where the arithmetic is exact.
#include "ContractCheck.h"
#include "GlTest.h"
#include "QuadProgram.h"
#include "TextAssertions.h"

#include "ffglhost/Texture2D.h"

#include <cmath>

using testsupport::QuadProgram;
using testsupport::RenderToFloats;

namespace {

class QuadProgramTest : public testsupport::GlTest {};

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;

// Texel x of 8 should see v_uv.x = (x + 0.5) / 8, for example 0.4375 for x = 3. gl_FragCoord.xy -
// 0.5 should give whole numbers, checked exactly.
TEST_F(QuadProgramTest, EveryTexelSeesItsOwnCentre)
{
    auto program = QuadProgram::Compile(R"(#version 410 core
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(v_uv, gl_FragCoord.xy - 0.5); }
)");
    ASSERT_TRUE(program) << program.Error();
    const std::vector<float> texels = RenderToFloats(*program, kWidth, kHeight);
    ASSERT_EQ(texels.size(), size_t(kWidth) * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const float* texel = &texels[(size_t(y) * kWidth + x) * 4];
            EXPECT_NEAR(texel[0], (x + 0.5f) / kWidth, 1e-6f) << x << "," << y;
            EXPECT_NEAR(texel[1], (y + 0.5f) / kHeight, 1e-6f) << x << "," << y;
            // Texel row y of the read-back holds gl_FragCoord.y - 0.5 = y, which proves row 0 is
            // the bottom row.
            EXPECT_EQ(texel[2], float(x)) << "rows come back bottom to top";
            EXPECT_EQ(texel[3], float(y));
        }
    }
}

// The inputs i * 0.25 - 3 run from -3 to 4.75 in quarter steps, so x * 1.5 and x * x - 1 are exact
// in float and compared with EXPECT_EQ. For example, i = 5 gives -1.75, then -2.625 and 2.0625.
// sqrt is only near, so it gets a tolerance.
TEST_F(QuadProgramTest, MatchesACpuReferenceWithUniformsAndSamplers)
{
    auto program = QuadProgram::Compile(R"(#version 410 core
in vec2 v_uv;
out vec4 fragColor;
uniform float scale;
uniform sampler2D values;
void main()
{
    float x = texelFetch(values, ivec2(gl_FragCoord.xy), 0).r;
    fragColor = vec4(x * scale, x * x - 1.0, sqrt(abs(x)), 1.0);
}
)");
    ASSERT_TRUE(program) << program.Error();
    std::vector<float> inputs;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
        inputs.insert(inputs.end(), {static_cast<float>(i) * 0.25f - 3.0f, 0.0f, 0.0f, 1.0f});
    ffglhost::Texture2D values = ffglhost::Texture2D::Create(kWidth, kHeight, ffglhost::PixelFormat::RGBA32F);
    values.UploadPicture(kWidth, kHeight, inputs.data());
    // A uniform set outside the draw stays in the program, so RenderToFloats uses 1.5.
    program->SetFloat("scale", 1.5f);

    // The state is captured just before the call, so ContractKept can compare it with the state
    // after RenderToFloats.
    const ffglhost::ContractState before = ffglhost::ContractState::Capture();
    const std::vector<float> texels = RenderToFloats(*program, kWidth, kHeight, {{"values", values.Id()}});
    EXPECT_TRUE(testsupport::ContractKept(before, "RenderToFloats"));

    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const float x = inputs[i * 4];
        EXPECT_EQ(texels[i * 4 + 0], x * 1.5f) << "input " << x;
        EXPECT_EQ(texels[i * 4 + 1], x * x - 1.0f) << "input " << x;
        EXPECT_NEAR(texels[i * 4 + 2], std::sqrt(std::abs(x)), 1e-6f) << "input " << x;
    }
}

TEST_F(QuadProgramTest, CompileErrorsNameTheStageAndCarryTheLog)
{
    // `nope` is undeclared, so the fragment stage fails to compile and its log should quote the
    // name.
    auto program = QuadProgram::Compile("#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n");
    ASSERT_FALSE(program);
    EXPECT_TRUE(testsupport::ContainsText(program.Error(), "fragment shader error: "));
    EXPECT_TRUE(testsupport::ContainsText(program.Error(), "nope"));
}

} // namespace
