/*
 * Runs one axis of a separable blur: samples `source` on the blur unit and draws into `target`.
 * The shared program learns the axis through passIndex and the texel step through dir.
 */
#include "fxbase/passes/BlurPass.h"

#include "fxpass/OffscreenPass.h"

namespace fx {

namespace {
// `passIndex` of the program for each axis.
constexpr float kHorizontalPass = 0.0f;
constexpr float kVerticalPass = 1.0f;
} // namespace

void RunBlurPass(BlurAxis axis, GLuint source, fx::Vec2f step, const fx::PassProgram& program,
                 const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& target)
{
    OffscreenPass pass(target, program);
    pass.BindTexture(blurunit::kSource, source);
    program.Set(BlurUniform::Dir, step.x, step.y);
    program.Set(BlurUniform::PassIndex, axis == BlurAxis::Horizontal ? kHorizontalPass : kVerticalPass);
    pass.Draw(quad);
}

} // namespace fx
