/*
 * Manages the GL resources of the analysis fields. FieldTargets creates the mask and blur targets
 * and the field pairs as one group, then builds PhysicsTargets over its physics and spring pairs.
 * PhysicsTargets owns two framebuffers, each attaching the same index of both pairs, plus the
 * quiet-block target. It records the attached texture names so that Serves can tell when the pairs
 * were remade. Creation is all or nothing, any failure releasing what was made, and PhysicsTargets
 * is move-only.
 */
#include "fxbase/frame/FieldTargets.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <utility>

namespace fx {

// std::exchange leaves zero names in `other`, so its destructor deletes no framebuffer that this
// object now owns.
PhysicsTargets::PhysicsTargets(PhysicsTargets&& other) noexcept
    : framebuffers(std::exchange(other.framebuffers, {})), physicsTextures(std::exchange(other.physicsTextures, {})),
      springTextures(std::exchange(other.springTextures, {})), quietBlocks(std::move(other.quietBlocks))
{
}

PhysicsTargets& PhysicsTargets::operator=(PhysicsTargets&& other) noexcept
{
    if (this != &other) {
        // This object's own framebuffers and quiet blocks are released before the other's are
        // taken, so none of them is lost.
        Release();
        framebuffers = std::exchange(other.framebuffers, {});
        physicsTextures = std::exchange(other.physicsTextures, {});
        springTextures = std::exchange(other.springTextures, {});
        quietBlocks = std::move(other.quietBlocks);
    }
    return *this;
}

PhysicsTargets::~PhysicsTargets()
{
    Release();
}

namespace {

GLuint MemberTexture(const TargetPair& pair, int index)
{
    // Picks the member whose index is `index`, whichever one is current right now, so the
    // attachments stay fixed as the pair flips.
    return (pair.CurrentIndex() == index ? pair.Current() : pair.Next()).GetTextureID();
}

} // namespace

bool PhysicsTargets::Create(const TargetPair& physics, const TargetPair& spring)
{
    Release();
    if (!physics.IsComplete() || !spring.IsComplete())
        return false;
    // The framebuffers need equal attachment sizes, so the spring pair must match the physics
    // pair's current member.
    const GLsizei w = physics.Current().GetWidth(), h = physics.Current().GetHeight();
    if (spring.Current().GetWidth() != w || spring.Current().GetHeight() != h)
        return false;
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glGenFramebuffers(2, framebuffers.data());
    for (int i = 0; i < 2; ++i) {
        // Members by index: the pairs flip together, so index i of both is written at once.
        physicsTextures[size_t(i)] = MemberTexture(physics, i);
        springTextures[size_t(i)] = MemberTexture(spring, i);
        // The draw buffers are state of this framebuffer, not of the context.
        ffglex::ScopedDrawFBOBinding binding(framebuffers[size_t(i)]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, physicsTextures[size_t(i)], 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, springTextures[size_t(i)], 0);
        glDrawBuffers(2, attachments);
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // The binding scope ends before Release deletes the framebuffer it bound.
            binding.EndScope();
            Release();
            return false;
        }
    }
    // A 480 x 270 field gives a 60 x 34 grid, the last row covering only 6 texels.
    const fx::Size grid = QuietGrid({w, h});
    if (!quietBlocks.Initialise(grid.width, grid.height, GL_RGBA8)) {
        Release();
        return false;
    }
    // Blocks start transparent, which is "not quiet".
    quietBlocks.ClearToTransparent();
    return true;
}

void PhysicsTargets::Release()
{
    // Names are zero after Release or on a default object, so the delete is skipped there.
    if (framebuffers[0] || framebuffers[1])
        glDeleteFramebuffers(2, framebuffers.data());
    framebuffers = {};
    quietBlocks.Release();
    physicsTextures = {};
    springTextures = {};
}

bool PhysicsTargets::Serves(const TargetPair& physics, const TargetPair& spring) const
{
    // Checks the stored texture names against the pairs' current members, so pairs recreated since
    // Create are not served.
    if (!framebuffers[0] || !quietBlocks.IsReady() || !physics.IsComplete() || !spring.IsComplete())
        return false;
    for (int i = 0; i < 2; ++i)
        if (MemberTexture(physics, i) != physicsTextures[size_t(i)] ||
            MemberTexture(spring, i) != springTextures[size_t(i)])
            return false;
    return true;
}

Ensured FieldTargets::Ensure(fx::Size newSize, bool withMotionField)
{
    // Exists also requires physicsOwn to serve the current pairs, so remade pairs force a full
    // rebuild.
    if (size == newSize && Exists())
        return Ensured::Kept;
    return Create(newSize, withMotionField) ? Ensured::Made : Ensured::Missing;
}

bool FieldTargets::Create(fx::Size newSize, bool withMotionField)
{
    Release();
    const GLsizei w = newSize.width, h = newSize.height;
    // The && chain stops at the first failure; the motion pair is created only when asked for, and
    // physicsOwn last, once both of its pairs exist.
    const bool created =
        mask.Initialise(w, h, GL_RGBA16F) && blur.Initialise(w, h, GL_RGBA16F) && maskField.Create(w, h, GL_RGBA16F) &&
        (!withMotionField || motionField.Create(w, h, GL_RGBA16F)) && physics.Create(w, h, GL_RGBA16F) &&
        spring.Create(w, h, GL_RGBA16F) && physicsOwn.Create(physics, spring);
    if (!created) {
        Release();
        return false;
    }
    // The new pairs start transparent, so the first physics step reads zeros.
    motionField.ClearToTransparent();
    physics.ClearToTransparent();
    spring.ClearToTransparent();
    size = newSize;
    return true;
}

void FieldTargets::Release()
{
    // The size is cleared first, so Ensure cannot report Kept after a release.
    size = fx::Size{};
    mask.Release();
    blur.Release();
    maskField.Release();
    motionField.Release();
    physicsOwn.Release();
    physics.Release();
    spring.Release();
}

} // namespace fx
