/*
 * Builds the debris programs once per process and hands them to each GL test fixture. It also
 * moves data between the CPU and GL: pictures become float textures or are rounded to bytes for
 * RGBA8 targets, and a pool of pieces is packed into or unpacked from the one-row state textures.
 * ModelParams copies the frame's uniform values into the CPU model's parameters so that its
 * results can be compared with the shader's.
 */
#include "DebrisRig.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "ffglhost/PixelReadBack.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace debristest {

// The static initialiser runs the lambda only on the first call. The && chain stops compiling at
// the first failure and leaves ok false. Even then, every renderVariants entry is still pointed at
// its slot in render.
const Programs& SharedPrograms()
{
    // Never destroyed: the context outlives the tests and is not torn down either.
    static Programs* programs = [] {
        auto* p = new Programs;
        p->ok = p->simulation.Compile(DebrisSimulationProgram()) && p->atlasCapture.Compile(AtlasCaptureProgram()) &&
                p->cull.Compile(DebrisCullProgram()) && p->quad.Initialise();
        for (int variant = 0; variant < kDebrisRenderVariants; ++variant) {
            p->ok = p->ok && p->render[size_t(variant)].Compile(DebrisRenderProgram(variant));
            p->renderVariants[size_t(variant)] = &p->render[size_t(variant)];
        }
        return p;
    }();
    return *programs;
}

// Returns early if the base set-up already failed, such as when there is no context. programs_ is
// set only after the build check passes.
void DebrisGlTest::SetUp()
{
    testsupport::GlTest::SetUp();
    if (HasFatalFailure())
        return;
    const Programs& p = SharedPrograms();
    ASSERT_TRUE(p.ok) << "a debris program failed to build; the compiler's log is on standard output";
    programs_ = &p;
}

// Fails the test if any GL error is still pending when it ends.
void DebrisGlTest::TearDown()
{
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// u and v are sampled at texel centres, so x = 0 of a 96-wide image gives u = 0.5 / 96, not 0.
Image MakeImage(int width, int height, const std::function<std::array<float, 4>(double u, double v)>& fn)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<float, 4> value = fn((x + 0.5) / width, (y + 0.5) / height);
            std::copy(value.begin(), value.end(), image.at(x, y));
        }
    return image;
}

// Uses the same rounding as ToBytes, so a quantised image equals what WriteBytes stores. For
// example, 0.5 becomes lround(127.5) = 128, read back as 128/255.
Image QuantiseToBytes(Image image)
{
    for (float& v : image.rgba)
        v = float(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) / 255.0f;
    return image;
}

std::vector<uint8_t> ToBytes(const Image& image)
{
    std::vector<uint8_t> bytes(image.rgba.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::lround(std::clamp(image.rgba[i], 0.0f, 1.0f) * 255.0f));
    return bytes;
}

ffglhost::Texture2D UploadFloat(const Image& image)
{
    ffglhost::Texture2D texture =
        ffglhost::Texture2D::Create(uint32_t(image.width), uint32_t(image.height), ffglhost::PixelFormat::RGBA32F);
    texture.UploadPicture(uint32_t(image.width), uint32_t(image.height), image.rgba.data());
    return texture;
}

void WriteBytes(const ffglex::FFGLFBO& target, const Image& image)
{
    const std::vector<uint8_t> bytes = ToBytes(image);
    ffglex::ScopedTextureBinding binding(target.GetTextureID());
    // Sets unpack alignment to 1 for this upload, then restores the GL default of 4 so later
    // uploads see the usual state.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

Image ReadTarget(const ffglex::FFGLFBO& target)
{
    Image image(target.GetWidth(), target.GetHeight());
    image.rgba = ffglhost::ReadPixelsRGBAFloat(target.GetGLID(),
                                               {0, 0, uint32_t(target.GetWidth()), uint32_t(target.GetHeight())});
    return image;
}

// State texture k is kDebrisPieces texels wide and one row high. Texel i holds values 4k to 4k+3
// of piece i, so channel 2 of texel 3 in texture 1 is pool[3].Value(6).
void WriteState(const DebrisTargets& targets, const Pool& pool)
{
    for (int k = 0; k < kDebrisStateTextures; ++k) {
        std::vector<float> texels(size_t(kDebrisPieces) * 4);
        for (int i = 0; i < kDebrisPieces; ++i)
            for (int c = 0; c < 4; ++c)
                texels[size_t(i) * 4 + size_t(c)] = pool[size_t(i)].Value(4 * k + c);
        ffglex::ScopedTextureBinding binding(targets.State(k).GetTextureID());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kDebrisPieces, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
}

// Reverses WriteState's layout into s0 to s3. When next is true, it reads the NextState copy
// instead of the current one.
Pool ReadState(const DebrisTargets& targets, bool next)
{
    Pool pool{};
    for (int k = 0; k < kDebrisStateTextures; ++k) {
        const ffglex::FFGLFBO& target = next ? targets.NextState(k) : targets.State(k);
        const std::vector<float> texels = ffglhost::ReadPixelsRGBAFloat(target.GetGLID(), {0, 0, kDebrisPieces, 1});
        for (int i = 0; i < kDebrisPieces; ++i) {
            Piece& piece = pool[size_t(i)];
            // Texture 0 fills s0, 1 fills s1, 2 fills s2, and any higher index fills s3.
            std::array<float, 4>& slot = k == 0 ? piece.s0 : k == 1 ? piece.s1 : k == 2 ? piece.s2 : piece.s3;
            for (int c = 0; c < 4; ++c)
                slot[size_t(c)] = texels[size_t(i) * 4 + size_t(c)];
        }
    }
    return pool;
}

debrisref::SimParams ModelParams(const DebrisFrameValues& values, bool useMotion)
{
    debrisref::SimParams p;
    p.dt = values.dt;
    p.amount = values.amount;
    p.inertia = values.inertia;
    p.seed = values.seed;
    p.aspect = values.aspect;
    p.useMotion = useMotion;
    p.material = values.material;
    p.mCollide = values.collide;
    p.mFloor = values.floor;
    return p;
}

} // namespace debristest
