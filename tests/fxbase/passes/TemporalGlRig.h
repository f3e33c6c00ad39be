// GL side of the temporal pass tests: the four framework programs compiled as FXBase
// compiles them (shared pass vertex stage), the kit's quad, and moving small fields between
// render targets and the CPU model.
#pragma once

#include "GlTest.h"
#include "ImageComparison.h"
#include "TemporalReference.h"

#include "fxpass/PassProgram.h"
#include "fxpass/TargetPair.h"

#include "ffgl/ffglex/FFGLFBO.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

#include <string>

namespace temporaltest {

using namespace fx;

using temporalref::Image;
using temporalref::Rgba;

// Overwrites the whole colour texture of `target` with `image` (same size).
void Upload(const ffglex::FFGLFBO& target, const Image& image);
// A target of the image's size holding it; RGBA32F unless told otherwise.
ffglex::FFGLFBO MakeTexture(const Image& image, GLenum format = GL_RGBA32F);
// Both members of a pair created at the image's size, each holding the image.
void Fill(TargetPair& pair, const Image& image);
Image Read(const ffglex::FFGLFBO& target);

using cpuimage::ExpectNear;

// A deterministic value in [0, 1) for fixtures.
double Hash(int x, int y, int salt);

class TemporalGlTest : public testsupport::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ffglex::FFGLScreenQuad quad;
    fx::PassProgram stabiliser, smoothing, motion, reveal;
};

} // namespace temporaltest
