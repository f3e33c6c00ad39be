/*
 * Moves small float images between GL render targets and the CPU model, and sets up the fixture
 * that compiles the four temporal framework programs. Upload flattens texels into an RGBA float
 * array and writes the whole texture. MakeTexture and Fill build on Upload, and Read pulls a
 * target back as an Image. SetUp compiles the programs once the base GL context is ready, and
 * TearDown releases them and checks that no GL error is left.
 */
#include "TemporalGlRig.h"

#include "fxbase/pipeline/PassRegistry.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffglhost/PixelReadBack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace temporaltest {

void Upload(const ffglex::FFGLFBO& target, const Image& image)
{
    // A size mismatch returns before any GL call, so the texture keeps its old contents.
    ASSERT_EQ(target.GetWidth(), image.width);
    ASSERT_EQ(target.GetHeight(), image.height);
    std::vector<float> values;
    values.reserve(image.texels.size() * 4);
    for (const Rgba& t : image.texels) {
        values.push_back(static_cast<float>(t.r));
        values.push_back(static_cast<float>(t.g));
        values.push_back(static_cast<float>(t.b));
        values.push_back(static_cast<float>(t.a));
    }
    ffglex::ScopedTextureBinding binding(target.GetTextureID());
    // The write starts at the origin of level 0 and spans the full size, so every texel is
    // replaced.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, values.data());
}

ffglex::FFGLFBO MakeTexture(const Image& image, GLenum format)
{
    ffglex::FFGLFBO target;
    // A failed Initialise is recorded, but the target is still returned.
    EXPECT_TRUE(target.Initialise(image.width, image.height, format));
    Upload(target, image);
    return target;
}

void Fill(TargetPair& pair, const Image& image)
{
    Upload(pair.Current(), image);
    Upload(pair.Next(), image);
}

Image Read(const ffglex::FFGLFBO& target)
{
    const std::vector<float> values = ffglhost::ReadPixelsRGBAFloat(
        target.GetGLID(), {0, 0, static_cast<uint32_t>(target.GetWidth()), static_cast<uint32_t>(target.GetHeight())});
    Image image(target.GetWidth(), target.GetHeight());
    for (size_t i = 0; i < image.texels.size(); ++i)
        image.texels[i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
    return image;
}

double Hash(int x, int y, int salt)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps the low 24 bits and divides by 2^24, giving [0, 1); for example, 0x800000 gives 0.5.
    return (h & 0xffffffu) / double(0x1000000);
}

void TemporalGlTest::SetUp()
{
    testsupport::GlTest::SetUp();
    // No programs are compiled when the base setup already failed fatally.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(quad.Initialise());
    // A failing compile writes its log to the kit's log output.
    ASSERT_TRUE(stabiliser.Compile(FrameworkProgramRowOf(FrameworkProgram::InputStabiliser).text))
        << "input_stabiliser";
    ASSERT_TRUE(smoothing.Compile(FrameworkProgramRowOf(FrameworkProgram::Smoothing).text)) << "smoothing";
    ASSERT_TRUE(motion.Compile(FrameworkProgramRowOf(FrameworkProgram::Motion).text)) << "motion";
    ASSERT_TRUE(reveal.Compile(FrameworkProgramRowOf(FrameworkProgram::Reveal).text)) << "reveal";
}

void TemporalGlTest::TearDown()
{
    stabiliser.Release();
    smoothing.Release();
    motion.Release();
    reveal.Release();
    quad.Release();
    // Checked after the releases, so an error raised by the test or by releasing shows up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace temporaltest
