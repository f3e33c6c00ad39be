// GL rig of the debris tests: the four debris programs built as the framework builds them
// (pass vertex stage + the embedded fragment texts), the kit's quad, and moving state,
// fields and pictures between the CPU and the debris targets.
#pragma once

#include "debris/DebrisPasses.h"
#include "DebrisReference.h"
#include "GlTest.h"

#include "ffgl/ffglex/FFGLScreenQuad.h"
#include "ffglhost/Texture2D.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace debristest {

using namespace fx;

using debrisref::Image;
using debrisref::Piece;

// Compiled once per test process; null members are never handed out (SetUp asserts).
struct Programs {
    fx::PassProgram simulation;
    fx::PassProgram atlasCapture;
    fx::PassProgram cull;
    std::array<fx::PassProgram, kDebrisRenderVariants> render; // by variant
    DebrisRenderPrograms renderVariants{};                     // pointers into render
    ffglex::FFGLScreenQuad quad;
    bool ok = false;

    DebrisPrograms View() const { return {simulation, atlasCapture, cull, renderVariants}; }
};
const Programs& SharedPrograms();

class DebrisGlTest : public testsupport::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    const Programs& programs() const { return *programs_; }

private:
    const Programs* programs_ = nullptr;
};

// ---- Pictures and fields ---------------------------------------------------------------

// Evaluates fn at every texel centre (u, v in 0..1).
Image MakeImage(int width, int height, const std::function<std::array<float, 4>(double u, double v)>& fn);
// The same picture as an RGBA8 texture holds it: every value rounded to a byte.
Image QuantiseToBytes(Image image);
std::vector<uint8_t> ToBytes(const Image& image);

// An RGBA32F texture of the image (linear, clamp to edge).
ffglhost::Texture2D UploadFloat(const Image& image);
// Writes the (byte-quantised) image into an RGBA8 target's texture of the same size.
void WriteBytes(const ffglex::FFGLFBO& target, const Image& image);
Image ReadTarget(const ffglex::FFGLFBO& target);

// ---- State ------------------------------------------------------------------------------

using Pool = std::array<Piece, kDebrisPieces>;

void WriteState(const DebrisTargets& targets, const Pool& pool); // into the current copy
Pool ReadState(const DebrisTargets& targets, bool next = false);

// The simulation's uniform values as the model takes them.
debrisref::SimParams ModelParams(const DebrisFrameValues& values, bool useMotion);

} // namespace debristest
