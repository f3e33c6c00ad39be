// The analysis fields at field size (480 x fieldH, RGBA16F): the mask and blur targets
// and the pairs of the mask field, motion field, physics and spring, and what the physics
// pass needs beside its pairs.
#pragma once

#include "fxbase/frame/Ensured.h"
#include "fxbase/frame/PipelineRules.h"
#include "fxpass/TargetPair.h"

#include <array>

namespace fx {

// Field texels per side of a quiet block of the physics pass (PhysicsQuietPass), and the
// grid of blocks over a field, the last row and column cut short.
inline constexpr int kQuietBlock = 8;
constexpr fx::Size QuietGrid(fx::Size field)
{
    return {(field.width + kQuietBlock - 1) / kQuietBlock, (field.height + kQuietBlock - 1) / kQuietBlock};
}

// What the physics pass needs beside its pairs: for each index of the physics and spring
// pairs, a framebuffer with physics member i on colour attachment 0 and spring member i on
// 1, so that one pass writes both pairs; and its quiet blocks (RGBA8, QuietGrid of the
// pairs' size), which start all 0, "not quiet". Made for a given pair of pairs; remade
// with them.
class PhysicsTargets {
public:
    PhysicsTargets() = default;
    PhysicsTargets(PhysicsTargets&& other) noexcept;
    PhysicsTargets& operator=(PhysicsTargets&& other) noexcept;
    PhysicsTargets(const PhysicsTargets&) = delete;
    PhysicsTargets& operator=(const PhysicsTargets&) = delete;
    ~PhysicsTargets();

    // False, keeping nothing, when a pair is incomplete, the pairs' sizes differ or a
    // framebuffer cannot be completed.
    [[nodiscard]] bool Create(const TargetPair& physics, const TargetPair& spring);
    void Release();

    // Made, and for these very pairs (their members' textures are the ones attached).
    bool Serves(const TargetPair& physics, const TargetPair& spring) const;

    GLuint Framebuffer(int index) const { return framebuffers[size_t(index)]; }
    const ffglex::FFGLFBO& QuietBlocks() const { return quietBlocks; }

private:
    std::array<GLuint, 2> framebuffers{};
    std::array<GLuint, 2> physicsTextures{};
    std::array<GLuint, 2> springTextures{};
    ffglex::FFGLFBO quietBlocks;
};

// The owner of the field targets: sizes them, and says when they were made anew.
class FieldTargets {
public:
    ffglex::FFGLFBO mask;
    ffglex::FFGLFBO blur;
    TargetPair maskField;
    TargetPair motionField; // only when the motion field is enabled
    TargetPair physics;
    TargetPair spring;
    PhysicsTargets physicsOwn;

    // Makes sure the group exists at `size`: (re)created when the size differs or a
    // target is missing, the motion, physics and spring pairs then cleared. Missing when
    // any target cannot be created (nothing is kept).
    [[nodiscard]] Ensured Ensure(fx::Size size, bool withMotionField);
    void Release();
    // The size the group was made at; 0 x 0 while it does not exist.
    fx::Size Size() const { return size; }
    // Every target a frame reads, the optional motion field aside (Ensure makes all or none).
    bool Exists() const
    {
        return mask.IsReady() && blur.IsReady() && maskField.IsComplete() && physics.IsComplete() &&
               spring.IsComplete() && physicsOwn.Serves(physics, spring);
    }

private:
    [[nodiscard]] bool Create(fx::Size newSize, bool withMotionField);

    fx::Size size;
};

} // namespace fx
