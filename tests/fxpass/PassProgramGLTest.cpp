// What every pass shares: a program built from its text and pieces with its listed
// uniforms, an off-screen pass into a target pair that hands the caller's GL state back,
// and the pair's flip.
#include "fxpass/OffscreenPass.h"
#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ContractCheck.h"
#include "GlTest.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffglhost/ContractState.h"
#include "ffglhost/PixelReadBack.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace fx;

namespace {

enum class ProbeUniform { Value, Source, Unused, Count };
constexpr auto kProbeUniforms = fx::UniformNames<ProbeUniform>("value", "source", "unused");

// The piece declares what the pass text uses, as the shared GLSL pieces do.
constexpr const char* kPiece = "const float kHalf = 0.5;\n";
constexpr const char* kProbe = R"(
in vec2 uv;
out vec4 fragColor;
uniform float value;
uniform sampler2D source;
uniform float unused; // declared, never read: the compiler drops it
void main()
{
    fragColor = vec4(value, texture(source, uv).r + kHalf, uv);
}
)";

constexpr GLuint kSourceUnit = 2;
constexpr std::array<fx::SamplerUnit, 1> kProbeSamplers = {fx::Sampler(ProbeUniform::Source, kSourceUnit)};
const fx::PassProgramText kProbeText{"probe", fx::VertexStage::Pass, {kPiece}, kProbe, kProbeUniforms, kProbeSamplers};

std::vector<float> ReadAll(const ffglex::FFGLFBO& target)
{
    return ffglhost::ReadPixelsRGBAFloat(target.GetGLID(),
                                         {0, 0, uint32_t(target.GetWidth()), uint32_t(target.GetHeight())});
}

class PassProgramTest : public testsupport::GlTest {};

TEST(PassProgramText, IsTheVersionThePiecesInOrderThenThePassText)
{
    const fx::PassProgramText text{"t", fx::VertexStage::Pass, {"// a\n", "// b\n"}, "void main() {}\n", {}, {}};
    EXPECT_EQ(fx::FragmentText(text), std::string(fx::kGlslVersionLine) + "// a\n// b\nvoid main() {}\n");
    const fx::PassProgramText fromEffect{"state", fx::VertexStage::MainPass, {}, nullptr, {}, {}};
    EXPECT_EQ(fx::FragmentText(fromEffect), "") << "no text of its own: built from the effect's source";
}

// A pass draws into the pair's next member with the pair's current member as input, then the
// pair flips; the caller's framebuffer, viewport, program and texture bindings come back.
TEST_F(PassProgramTest, PassDrawsIntoThePairAndHandsTheStateBack)
{
    fx::PassProgram program;
    ASSERT_TRUE(program.Compile(kProbeText));
    EXPECT_GE(program.Uniforms().Location(ProbeUniform::Value), 0);
    EXPECT_EQ(program.Uniforms().Location(ProbeUniform::Unused), -1);
    GLint unit = -1;
    glGetUniformiv(program.GetGLID(), program.Uniforms().Location(ProbeUniform::Source), &unit);
    EXPECT_EQ(unit, GLint(kSourceUnit)) << "the sampler points at its unit from linking on";

    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    TargetPair pair;
    ASSERT_TRUE(pair.Create(4, 2, GL_RGBA32F));
    ASSERT_TRUE(pair.IsComplete());
    pair.ClearToTransparent();

    ffglex::FFGLFBO host;
    ASSERT_TRUE(host.Initialise(8, 8, GL_RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, host.GetGLID());
    glViewport(1, 2, 3, 4);
    const ffglhost::ContractState before = ffglhost::ContractState::Capture();
    for (int frame = 0; frame < 2; ++frame) {
        {
            OffscreenPass pass(pair.Next(), program);
            pass.BindTexture(kSourceUnit, pair.Current().GetTextureID());
            program.Set(ProbeUniform::Value, 0.25f * float(frame + 1));
            program.Set(ProbeUniform::Unused, 7.0f); // no location: a no-op, not an error
            pass.Draw(quad);
        }
        pair.Flip();
    }
    EXPECT_TRUE(testsupport::ContractKept(before, "two passes"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Frame 0 read the cleared member (r 0), frame 1 read frame 0's (r 0.25).
    const std::vector<float> latest = ReadAll(pair.Current());
    const std::vector<float> older = ReadAll(pair.Next());
    ASSERT_EQ(latest.size(), size_t(4 * 2 * 4));
    EXPECT_EQ(pair.CurrentIndex(), 0);
    for (size_t texel = 0; texel < 8; ++texel) {
        EXPECT_FLOAT_EQ(latest[texel * 4 + 0], 0.5f);
        EXPECT_FLOAT_EQ(latest[texel * 4 + 1], 0.25f + 0.5f);
        EXPECT_FLOAT_EQ(older[texel * 4 + 0], 0.25f);
        EXPECT_FLOAT_EQ(older[texel * 4 + 1], 0.0f + 0.5f);
    }
    // uv runs over the target: texel (3, 1) of 4 x 2 sits at (0.875, 0.75).
    EXPECT_FLOAT_EQ(latest[(1 * 4 + 3) * 4 + 2], 0.875f);
    EXPECT_FLOAT_EQ(latest[(1 * 4 + 3) * 4 + 3], 0.75f);
    program.Release();
}

// A pair that cannot be made whole keeps nothing, so a half-made pair is never used.
TEST_F(PassProgramTest, PairThatCannotBeMadeKeepsNothing)
{
    TargetPair pair;
    ASSERT_TRUE(pair.Create(4, 4, GL_RGBA8));
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    EXPECT_FALSE(pair.Create(largest * 2, 4, GL_RGBA8));
    EXPECT_FALSE(pair.IsComplete());
    EXPECT_FALSE(pair.Current().IsReady());
    EXPECT_FALSE(pair.Next().IsReady());
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace
