// CPU model of the debris simulation, written from the rules of the pass rather than from
// its GLSL, for piece-by-piece comparison with what the GPU wrote.
//
// Arithmetic is double except the hash and its inputs, which are float in the order the
// rules give them: the hash multiplies its input by ~456 and squares the result, so a
// different rounding of an input gives an unrelated value. The GPU program keeps those
// operations unfused (`precise`), which makes the float hash here bit-identical to it.
//
// Every decision the model takes on a value that the GPU computes slightly differently
// (filtered texture reads, exp, division) goes through CloseCalls: when the two sides of a
// comparison are closer than a tolerance, the piece is marked as a close call and a
// comparison may skip it, saying so. Hash comparisons are tested at a far tighter
// tolerance than field comparisons because the hash itself is exact.
#pragma once

#include "debris/DebrisMaterial.h"

#include <array>
#include <string>
#include <vector>

namespace debrisref {

using namespace fx;

float H21(float px, float py);

// RGBA float image, rows bottom to top, sampled like a GL_LINEAR, clamp-to-edge texture.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const float* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    std::array<double, 4> Sample(double u, double v) const;
};

// One piece as the four state textures hold it.
struct Piece {
    std::array<float, 4> s0{}; // pos.xy, vel.xy
    std::array<float, 4> s1{}; // life, grav, ang, spin
    std::array<float, 4> s2{}; // size, phase, spawned, lifeS
    std::array<float, 4> s3{}; // z, vz, tilt, tspd
    float Value(int k) const
    {
        return k < 4 ? s0[size_t(k)] : k < 8 ? s1[size_t(k - 4)] : k < 12 ? s2[size_t(k - 8)] : s3[size_t(k - 12)];
    }
};
extern const char* const kValueNames[16];

struct SimParams {
    float dt = 1.0f / 60.0f;
    float amount = 1.0f;
    float inertia = 1.0f;
    float seed = 1.0f;
    float aspect = 16.0f / 9.0f;
    bool useMotion = true;
    DebrisMaterial material{};
    float mCollide = 1.0f; // as sent: Collide x the row's value
    float mFloor = 1.0f;
};

struct SimFields {
    const Image* fx = nullptr;     // alpha read at spawn candidates
    const Image* phys = nullptr;   // rg body velocity
    const Image* mask = nullptr;   // r mask, g small blur, b large blur
    const Image* motion = nullptr; // r history
};

// What happened to a piece, for checking that a fixture exercises a rule at all.
struct Events {
    bool spawned = false, drip = false, bodyContact = false, bodyHit = false, floorContact = false, wallHit = false,
         aged = false, leftFrame = false, spawnTried = false;
};

class CloseCalls {
public:
    // a < b, remembering when |a - b| < tolerance.
    bool Less(double a, double b, double tolerance, const char* what);
    bool Any() const { return !calls.empty(); }
    std::string Describe() const;

private:
    std::vector<std::string> calls;
};

struct Tolerances {
    double hash = 1e-6;      // hash against a threshold: the hash is exact, the threshold float
    double field = 1e-5;     // values read from float fields with linear filtering
    double byteField = 4e-3; // values read from RGBA8 textures (8-bit filter weights)
    double value = 1e-5;     // values computed through exp, division, ...
};

struct StepResult {
    Piece next;
    Events events;
    CloseCalls closeCalls;
};

StepResult Step(int i, const Piece& old, const SimParams& p, const SimFields& f, const Tolerances& tol = {});

} // namespace debrisref
