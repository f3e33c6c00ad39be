// The debris simulation on the GPU against the CPU model in DebrisReference, piece by
// piece. Each frame the model starts from the state the GPU read (read back from the
// current copies) and its result is compared with the state the GPU wrote, all sixteen
// values of a piece put together from the four stage outputs: a stage that computed
// anything differently from the others shows up as a piece whose values do not belong
// together.
//
// Close calls: a piece whose update took a decision within the model's tolerances of its
// threshold (see DebrisReference.h) is not compared value by value, since a rounding step
// may send the GPU the other way. The hash is bit-identical on both sides, so this only
// concerns filtered field reads and computed values; the number of such pieces is bounded
// and printed.
#include "DebrisRig.h"

#include "debris/DebrisFrameValues.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>

using namespace fx;

namespace {

using debristest::DebrisGlTest;
using debristest::Image;
using debristest::Piece;
using debristest::Pool;

constexpr int kFxWidth = 64, kFxHeight = 36; // aspect 1.7778, as a 16:9 output
constexpr int kFieldWidth = 40, kFieldHeight = 24;
constexpr float kAspect = float(kFxWidth) / float(kFxHeight);

// ---- Scenes ---------------------------------------------------------------------------

struct Scene {
    Image fx; // byte-quantised, as the RGBA8 fx target holds it
    Image mask, phys, motion;
};

double Smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::array<float, 4> OpaqueColour(double u, double v)
{
    return {float(0.2 + 0.6 * u), float(0.3 + 0.5 * v), float(0.8 - 0.5 * u * v), 1.0f};
}

// A round body in the middle of the frame. Its upper part moves up and to the right except
// at the far right; its underside stands still (dripping materials drip from it); there is
// no recent motion in the bottom 15 % of the frame, and
// a vertical band of the effect is drawn too faintly to throw pieces.
Scene MovingBody()
{
    constexpr double radius = 0.28;
    auto distance = [](double u, double v) { return std::hypot((u - 0.5) * kAspect, v - 0.5); };
    Scene s;
    s.mask = debristest::MakeImage(kFieldWidth, kFieldHeight, [&](double u, double v) {
        const double inside = radius - distance(u, v);
        return std::array<float, 4>{float(std::clamp(inside / 0.03 + 0.5, 0.0, 1.0)),
                                    float(std::clamp(inside / 0.1 + 0.5, 0.0, 1.0)),
                                    float(std::clamp(0.5 + inside / 0.4, 0.0, 1.0)), 0.5f};
    });
    s.phys = debristest::MakeImage(kFieldWidth, kFieldHeight, [](double u, double v) {
        const double moving = Smooth(0.4, 0.55, v) * Smooth(0.75, 0.6, u);
        return std::array<float, 4>{float(0.35 * moving), float(0.25 * moving), 0.0f, 0.0f};
    });
    s.motion = debristest::MakeImage(kFieldWidth, kFieldHeight, [](double, double v) {
        return std::array<float, 4>{float(Smooth(0.1, 0.2, v)), 0.0f, 0.0f, 0.0f};
    });
    s.fx = debristest::QuantiseToBytes(debristest::MakeImage(kFxWidth, kFxHeight, [](double u, double v) {
        std::array<float, 4> c = OpaqueColour(u, v);
        if (u > 0.55 && u < 0.62)
            for (float& value : c)
                value *= 0.3f;
        return c;
    }));
    return s;
}

// Every candidate qualifies: the whole frame is silhouette edge, has moved, is drawn and
// moves at `velocity` uv/s (before the 1.6 gain). The large blur is flat, so there is no
// outward normal.
Scene EverythingQualifies(float vx, float vy)
{
    Scene s;
    s.mask = debristest::MakeImage(kFieldWidth, kFieldHeight, [](double, double) {
        return std::array<float, 4>{0.0f, 0.0f, 0.5f, 0.5f};
    });
    s.phys = debristest::MakeImage(kFieldWidth, kFieldHeight, [&](double, double) {
        return std::array<float, 4>{vx, vy, 0.0f, 0.0f};
    });
    s.motion = debristest::MakeImage(kFieldWidth, kFieldHeight, [](double, double) {
        return std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f};
    });
    s.fx = debristest::QuantiseToBytes(debristest::MakeImage(kFxWidth, kFxHeight, OpaqueColour));
    return s;
}

// A still body filling the top half: its lower edge is an underside facing down.
Scene StillBodyAbove()
{
    Scene s = EverythingQualifies(0.0f, 0.0f);
    s.mask = debristest::MakeImage(kFieldWidth, kFieldHeight, [](double, double v) {
        return std::array<float, 4>{float(Smooth(0.45, 0.55, v)), float(Smooth(0.4, 0.6, v)),
                                    float(std::clamp(0.5 + (v - 0.5) / 0.3, 0.0, 1.0)), 0.5f};
    });
    return s;
}

// ---- One GPU simulation with the model beside it ---------------------------------------

struct PieceReport {
    int frame = 0;
    int index = 0;
    Piece old, gpu;
    debrisref::StepResult model;
};

struct Stats {
    int compared = 0;
    int closeCalls = 0;
    std::map<std::string, int> events;
    std::string closeCallList;
    std::array<double, 16> worst{};
};

class Simulation {
public:
    Simulation(const debristest::Programs& programs_, const Scene& scene_, bool withMotionField_ = true)
        : programs(programs_), scene(scene_), mask(debristest::UploadFloat(scene_.mask)),
          phys(debristest::UploadFloat(scene_.phys)), motion(debristest::UploadFloat(scene_.motion)),
          withMotionField(withMotionField_)
    {
        ready = targets.Ensure({kFxWidth, kFxHeight});
        if (ready)
            debristest::WriteBytes(targets.Fx(), scene.fx);
    }

    bool Ready() const { return ready; }
    void SetPool(const Pool& pool) { debristest::WriteState(targets, pool); }
    Pool CurrentPool() const { return debristest::ReadState(targets); }
    DebrisClock& Clock() { return clock; }

    // One debris frame of simulation; returns every piece with what the model says.
    std::vector<PieceReport> Step(const DebrisParams& params, float dt, int autoRow = 2)
    {
        const DebrisFrameValues values = StartDebrisFrame(params, autoRow, dt, kFxWidth, kFxHeight, clock);
        lastValues = values;
        const Pool old = debristest::ReadState(targets);
        DebrisFieldInputs fields;
        fields.maskField = mask.Id();
        fields.physicsField = phys.Id();
        fields.motionField = withMotionField ? motion.Id() : 0;
        RunDebrisSimulation(values, fields, programs.simulation, programs.quad, targets);
        const Pool gpu = debristest::ReadState(targets, /*next=*/true);
        targets.Flip();

        const debrisref::SimParams p = debristest::ModelParams(values, withMotionField);
        const debrisref::SimFields f{&scene.fx, &scene.phys, &scene.mask, &scene.motion};
        std::vector<PieceReport> reports;
        for (int i = 0; i < kDebrisPieces; ++i) {
            PieceReport r;
            r.frame = frame;
            r.index = i;
            r.old = old[size_t(i)];
            r.gpu = gpu[size_t(i)];
            r.model = debrisref::Step(i, r.old, p, f);
            reports.push_back(r);
        }
        ++frame;
        return reports;
    }

    const DebrisFrameValues& LastValues() const { return lastValues; }

private:
    const debristest::Programs& programs;
    Scene scene;
    ffglhost::Texture2D mask, phys, motion;
    bool withMotionField;
    DebrisTargets targets;
    DebrisClock clock;
    DebrisFrameValues lastValues;
    bool ready = false;
    int frame = 0;
};

// Value tolerances: float32 on the GPU against double in the model. Drag is solved with
// exp against terminal speeds up to ~20 uv/s, and a body hit reflects velocities and adds
// 40 x the tangential speed to the spin, so those values carry the largest rounding. The
// position step (vOld - gv) tau (1 - k) of a heavy piece cancels gv dt almost exactly, and
// 1 - k for dt / tau near 0.003 keeps float32's exp rounding relative to 1: a few 1e-5 uv.
double Tolerance(int value, double model, bool bodyHit)
{
    const double hit = bodyHit ? 3.0 : 1.0;
    switch (value) {
    case 0:
    case 1:
        return 5e-5 + 1e-5 * std::abs(model); // pos
    case 12:
    case 13:
        return 2e-5 + 1e-5 * std::abs(model); // z, vz
    case 2:
    case 3:
        return (1e-4 + 1e-4 * std::abs(model)) * hit; // vel
    case 6:
    case 7:
    case 14:
    case 15:
        return (2e-4 + 1e-4 * std::abs(model)) * hit; // ang, spin, tilt, tspd
    default:
        return 1e-5 + 1e-5 * std::abs(model); // life, grav, size, ...
    }
}

bool Near(int value, double gpu, double model, bool bodyHit)
{
    return std::isfinite(gpu) && std::abs(gpu - model) <= Tolerance(value, model, bodyHit);
}

std::string Describe(const Piece& piece)
{
    std::ostringstream text;
    for (int k = 0; k < 16; ++k)
        text << (k ? " " : "") << debrisref::kValueNames[k] << "=" << piece.Value(k);
    return text.str();
}

// Every piece not decided by a close call must match the model in all sixteen values.
void ExpectMatchesModel(const std::vector<PieceReport>& reports, Stats& stats)
{
    for (const PieceReport& r : reports) {
        const debrisref::Events& e = r.model.events;
        for (auto [name, happened] : {std::pair{"spawned", e.spawned},
                                      {"drip", e.drip},
                                      {"body contact", e.bodyContact},
                                      {"body hit", e.bodyHit},
                                      {"floor", e.floorContact},
                                      {"wall", e.wallHit},
                                      {"aged out", e.aged},
                                      {"left frame", e.leftFrame}})
            stats.events[name] += happened ? 1 : 0;
        if (r.model.closeCalls.Any()) {
            if (++stats.closeCalls <= 12)
                stats.closeCallList += "\n  frame " + std::to_string(r.frame) + " piece " + std::to_string(r.index) +
                                       ": " + r.model.closeCalls.Describe();
            continue;
        }
        ++stats.compared;
        int mismatches = 0;
        std::string detail;
        for (int k = 0; k < 16; ++k) {
            const double g = r.gpu.Value(k), m = r.model.next.Value(k);
            stats.worst[size_t(k)] = std::max(stats.worst[size_t(k)], std::abs(g - m));
            if (!Near(k, g, m, e.bodyHit)) {
                ++mismatches;
                detail += std::string(" ") + debrisref::kValueNames[k] + ": gpu " + std::to_string(g) + " model " +
                          std::to_string(m) + ";";
            }
        }
        EXPECT_EQ(mismatches, 0) << "frame " << r.frame << " piece " << r.index << ":" << detail
                                 << "\n  old: " << Describe(r.old) << "\n  gpu: " << Describe(r.gpu);
    }
}

void ExpectFewCloseCalls(const Stats& stats)
{
    const int total = stats.compared + stats.closeCalls;
    EXPECT_LE(stats.closeCalls * 100, total) << "more than 1 % of the pieces were close calls:" << stats.closeCallList;
    if (stats.closeCalls > 0)
        std::printf("[ note ] %d of %d pieces not compared (close calls), the first of them:%s\n", stats.closeCalls,
                    total, stats.closeCallList.c_str());
}

DebrisParams Params(int row, float amount = 1.0f, float collide = 1.0f, float inertia = 1.0f)
{
    DebrisParams params;
    params.material = float(row + kMaterialOptionFirstRow);
    params.debris = amount;
    params.collide = collide;
    params.ground = 1.0f;
    params.inertia = inertia;
    return params;
}

Piece LivePiece(float x, float y, float vx, float vy, float life, float grav = 4.9f, float size = 0.02f)
{
    Piece p;
    p.s0 = {x, y, vx, vy};
    p.s1 = {life, grav, 0.3f, 2.0f};
    p.s2 = {size, 13.0f, 0.0f, 1.0f};
    p.s3 = {0.0f, 0.1f, 0.4f, 1.5f};
    return p;
}

// Hand-placed pieces that take every branch of the live update in the moving-body scene;
// the rest of the pool starts free.
Pool HandPlacedPool()
{
    Pool pool{};
    const float cx = 0.5f, cy = 0.5f;
    pool[0] = LivePiece(cx - 0.12f / kAspect, cy, 0.6f, 0.0f, 0.5f); // inside, moving inwards: hit
    pool[1] = LivePiece(cx + 0.14f / kAspect, cy, 0.4f, 0.1f, 0.5f); // inside, moving outwards: pushed only
    pool[2] = LivePiece(0.2f, 0.02f, 0.3f, -0.8f, 0.6f);             // below the floor, falling: bounces
    pool[3] = LivePiece(0.8f, 0.04f, 0.2f, 0.0f, 0.6f);              // resting on the floor: slides
    pool[4] = LivePiece(-0.01f, 0.7f, -0.5f, 0.0f, 0.6f);            // past the left wall
    pool[5] = LivePiece(1.01f, 0.7f, 0.5f, 0.2f, 0.6f);              // past the right wall
    pool[6] = LivePiece(0.3f, 0.9f, 0.0f, 0.0f, 0.001f);             // ages out this frame
    pool[7] = LivePiece(0.5f, 1.34f, 0.0f, 2.0f, 0.6f);              // leaves through the top
    pool[8] = LivePiece(cx, cy + 0.1f, 0.0f, -0.5f, 0.5f);           // inside but in front of the body
    pool[8].s3[0] = 0.5f;
    pool[9] = LivePiece(cx - 0.1f / kAspect, cy, 0.5f, 0.0f, 0.99f); // inside but too young to collide
    pool[10] = LivePiece(0.6f, 0.01f, 0.0f, -0.2f, 0.6f, 0.02f);     // nearly weightless: no floor
    pool[11] = LivePiece(0.4f, 0.3f, 0.1f, 0.2f, 0.7f, 0.0f, 0.0f);  // zero size, zero gravity
    pool[11].s2[3] = 0.05f;                                          // life-span factor reads as 1
    return pool;
}

// ---- The sequence ----------------------------------------------------------------------

class DebrisSimulationTest : public DebrisGlTest {};

TEST_F(DebrisSimulationTest, EveryMaterialMatchesTheModelPieceByPieceOverAFrameSequence)
{
    // Steps include the clamps of the frame step (1/240, 1/15) and uneven ones.
    const float steps[] = {1.0f / 60, 1.0f / 60, 1.0f / 240, 1.0f / 15, 1.0f / 30, 0.021f, 1.0f / 60, 1.0f / 60};
    Stats all;
    for (int row = 0; row < kDebrisMaterialCount; ++row) {
        SCOPED_TRACE(DebrisMaterials()[size_t(row)].name);
        Simulation sim(programs(), MovingBody());
        ASSERT_TRUE(sim.Ready());
        sim.SetPool(HandPlacedPool());
        Stats stats;
        // Collide and Inertia away from 1 on some rows, so that every factor they enter shows.
        const float collide = row % 3 == 1 ? 0.6f : 1.0f;
        const float inertia = row % 2 ? 1.5f : 0.7f;
        for (float dt : steps)
            ExpectMatchesModel(sim.Step(Params(row, 0.8f, collide, inertia), dt), stats);
        all.compared += stats.compared;
        all.closeCalls += stats.closeCalls;
        all.closeCallList += stats.closeCallList;
        for (auto& [name, count] : stats.events)
            all.events[name] += count;
        for (int k = 0; k < 16; ++k)
            all.worst[size_t(k)] = std::max(all.worst[size_t(k)], stats.worst[size_t(k)]);
        EXPECT_GT(stats.events["spawned"], 10) << "the scene must throw pieces";
    }
    ExpectFewCloseCalls(all);
    // The fixture must take every branch, or a fault there would go unseen.
    for (const char* event : {"spawned", "drip", "body contact", "body hit", "floor", "wall", "aged out", "left frame"})
        EXPECT_GT(all.events[event], 0) << "no piece took the branch: " << event;
    std::string worst;
    for (int k = 0; k < 16; ++k)
        worst += std::string(" ") + debrisref::kValueNames[k] + " " + std::to_string(all.worst[size_t(k)]);
    std::printf("[ note ] largest GPU-model difference per value:%s\n", worst.c_str());
}

TEST_F(DebrisSimulationTest, PiecesKeepFlyingOverManyFramesAsTheModelSays)
{
    // A longer run of one material, so pieces born here live, collide and die here.
    Simulation sim(programs(), MovingBody());
    ASSERT_TRUE(sim.Ready());
    Stats stats;
    for (int frame = 0; frame < 90; ++frame)
        ExpectMatchesModel(sim.Step(Params(1), 1.0f / 30), stats);
    ExpectFewCloseCalls(stats);
    EXPECT_GT(stats.events["aged out"] + stats.events["left frame"], 0);
    EXPECT_GT(stats.events["body contact"], 0);
}

// ---- Spawning ---------------------------------------------------------------------------

TEST_F(DebrisSimulationTest, APieceThatDiesThisFrameCannotRespawnInIt)
{
    const int row = 8; // Sand Dust: the spawn gate is open for 95 % of slots
    Simulation sim(programs(), EverythingQualifies(0.4f, 0.3f));
    ASSERT_TRUE(sim.Ready());
    // Pieces that will age out or leave the frame during the first step.
    Pool pool{};
    for (int i = 0; i < kDebrisPieces; ++i)
        pool[size_t(i)] =
            i % 2 ? LivePiece(0.5f, 0.5f, 0.0f, 0.0f, 0.0005f) : LivePiece(0.5f, 1.349f, 0.0f, 3.0f, 0.9f);
    sim.SetPool(pool);
    Stats stats;
    const std::vector<PieceReport> dying = sim.Step(Params(row), 1.0f / 60);
    ExpectMatchesModel(dying, stats);
    int gateOpen = 0;
    for (const PieceReport& r : dying) {
        EXPECT_EQ(r.gpu.s1[0], 0.0f) << "piece " << r.index << " must be dead";
        EXPECT_EQ(r.gpu.s2[2], 0.0f) << "piece " << r.index << " respawned in the frame it died";
        gateOpen += debrisref::H21(float(r.index), sim.LastValues().seed) < 0.95f ? 1 : 0;
    }
    ASSERT_GT(gateOpen, 80) << "the fixture must offer the dead slots a spawn";

    // One frame later the slots are free and spawn as usual.
    const std::vector<PieceReport> next = sim.Step(Params(row), 1.0f / 60);
    ExpectMatchesModel(next, stats);
    EXPECT_GT(std::count_if(next.begin(), next.end(), [](const PieceReport& r) { return r.gpu.s2[2] == 1.0f; }), 80);
}

TEST_F(DebrisSimulationTest, SpawnAttemptsFollowTheGateAndStopAtNinetyFivePercent)
{
    struct Case {
        int row;
        float amount;
        float rate; // min(amount x 0.6 x mSpawn, 0.95)
    };
    const Case cases[] = {
        {8, 1.0f, 0.95f},  // Sand Dust: 1 x 0.6 x 3 = 1.8
        {3, 1.0f, 0.95f},  // Water: 1.32
        {0, 0.5f, 0.3f},   // Fragment
        {5, 0.25f, 0.18f}, // Gas Fire
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DebrisMaterials()[size_t(c.row)].name) + " amount " + std::to_string(c.amount));
        Simulation sim(programs(), EverythingQualifies(0.4f, 0.3f));
        ASSERT_TRUE(sim.Ready());
        Stats stats;
        int spawned = 0, slots = 0;
        for (int frame = 0; frame < 12; ++frame) {
            sim.SetPool(Pool{}); // every slot free every frame
            const std::vector<PieceReport> reports = sim.Step(Params(c.row, c.amount), 1.0f / 60);
            ExpectMatchesModel(reports, stats);
            for (const PieceReport& r : reports) {
                const bool gate = debrisref::H21(float(r.index), sim.LastValues().seed) < c.rate;
                // Here every candidate qualifies, so a slot spawns exactly when its gate opens.
                EXPECT_EQ(r.gpu.s2[2] == 1.0f, gate) << "frame " << frame << " piece " << r.index;
                spawned += r.gpu.s2[2] == 1.0f ? 1 : 0;
                ++slots;
            }
        }
        ExpectFewCloseCalls(stats);
        const double share = double(spawned) / slots;
        EXPECT_NEAR(share, c.rate, 0.05) << spawned << " of " << slots;
        EXPECT_LT(spawned, slots) << "even a saturated rate leaves slots that do not try";
    }
}

TEST_F(DebrisSimulationTest, AStillBodyThrowsNothingButDrips)
{
    for (int row = 0; row < kDebrisMaterialCount; ++row) {
        const DebrisMaterial& material = DebrisMaterials()[size_t(row)];
        SCOPED_TRACE(material.name);
        Simulation sim(programs(), StillBodyAbove());
        ASSERT_TRUE(sim.Ready());
        Stats stats;
        int births = 0;
        for (int frame = 0; frame < 8; ++frame) {
            sim.SetPool(Pool{});
            const std::vector<PieceReport> reports = sim.Step(Params(row), 1.0f / 60);
            ExpectMatchesModel(reports, stats);
            for (const PieceReport& r : reports) {
                if (r.gpu.s2[2] != 1.0f)
                    continue;
                ++births;
                SCOPED_TRACE("frame " + std::to_string(frame) + " piece " + std::to_string(r.index));
                EXPECT_EQ(r.gpu.s0[2], 0.0f);
                EXPECT_FLOAT_EQ(r.gpu.s0[3], -0.05f);
                EXPECT_EQ(r.gpu.s1[3], 0.0f) << "drips do not spin";
                EXPECT_EQ(r.gpu.s3[1], 0.0f) << "drips do not fly in depth";
                EXPECT_LT(r.gpu.s0[1], 0.6f) << "drips start on the underside";
            }
        }
        ExpectFewCloseCalls(stats);
        if (material.drip > 0.0f)
            EXPECT_GT(births, 0) << "a dripping material drips from a still underside";
        else
            EXPECT_EQ(births, 0);
    }
}

TEST_F(DebrisSimulationTest, WithoutRecentMotionNothingSpawnsUnlessMotionIsNotTracked)
{
    Scene still = EverythingQualifies(0.4f, 0.3f);
    for (float& v : still.motion.rgba)
        v = 0.0f;
    for (bool tracked : {true, false}) {
        SCOPED_TRACE(tracked ? "motion field bound" : "effect without motion detection");
        Simulation sim(programs(), still, tracked);
        ASSERT_TRUE(sim.Ready());
        Stats stats;
        int births = 0;
        for (int frame = 0; frame < 4; ++frame) {
            sim.SetPool(Pool{});
            const std::vector<PieceReport> reports = sim.Step(Params(0), 1.0f / 60);
            ExpectMatchesModel(reports, stats);
            for (const PieceReport& r : reports)
                births += r.gpu.s2[2] == 1.0f ? 1 : 0;
        }
        if (tracked)
            EXPECT_EQ(births, 0);
        else
            EXPECT_GT(births, 100); // the mask field stands in and is ignored
    }
}

// ---- Collisions, floor, walls, margins -------------------------------------------------

// One step of a pool with the given parameters; returns the GPU's pieces after checking the
// whole pool against the model.
Pool StepOnce(const debristest::Programs& programs, const Scene& scene, const Pool& pool, const DebrisParams& params,
              float dt = 1.0f / 60)
{
    Simulation sim(programs, scene);
    EXPECT_TRUE(sim.Ready());
    sim.SetPool(pool);
    Stats stats;
    std::vector<PieceReport> reports = sim.Step(params, dt);
    ExpectMatchesModel(reports, stats);
    EXPECT_EQ(stats.closeCalls, 0) << stats.closeCallList;
    Pool out{};
    for (const PieceReport& r : reports)
        out[size_t(r.index)] = r.gpu;
    return out;
}

TEST_F(DebrisSimulationTest, LightNeverCollidesWhateverCollideSays)
{
    const int light = 6, solid = 1;
    Pool pool{};
    pool[0] = LivePiece(0.5f - 0.12f / kAspect, 0.5f, 0.6f, 0.0f, 0.5f, 0.1f); // inside, moving in
    pool[1] = LivePiece(0.3f, 0.02f, 0.0f, -0.5f, 0.5f, 0.1f);                 // below the floor
    pool[2] = LivePiece(-0.01f, 0.7f, -0.5f, 0.0f, 0.5f, 0.1f);                // past the left wall

    const DebrisParams params = Params(light, 0.0f);
    const Pool lit = StepOnce(programs(), MovingBody(), pool, params);
    EXPECT_LT(lit[1].s0[1], 0.02f) << "no floor";
    EXPECT_LT(lit[2].s0[0], -0.01f) << "no wall";

    // The same pieces as Solid pieces do collide, so the fixture tells the two apart.
    const Pool hit = StepOnce(programs(), MovingBody(), pool, Params(solid, 0.0f));
    EXPECT_GT(std::abs(hit[0].s0[2] - lit[0].s0[2]), 0.05f) << "the body hit changes the velocity";
    EXPECT_GE(hit[1].s0[1], 0.03f);
    EXPECT_EQ(hit[2].s0[0], 0.0f);
}

TEST_F(DebrisSimulationTest, GroundBelowHalfTurnsTheFloorOffButNotTheWalls)
{
    Pool pool{};
    pool[0] = LivePiece(0.3f, 0.02f, 0.1f, -0.5f, 0.5f);  // below the floor, falling
    pool[1] = LivePiece(-0.02f, 0.6f, -0.4f, 0.0f, 0.5f); // past the left wall
    pool[2] = LivePiece(1.02f, 0.6f, 0.4f, 0.0f, 0.5f);   // past the right wall
    struct Case {
        float ground;
        bool floor;
    };
    for (const Case c :
         {Case{1.0f, true}, Case{0.51f, true}, Case{0.5f, false}, Case{0.4f, false}, Case{0.0f, false}}) {
        SCOPED_TRACE("Ground " + std::to_string(c.ground));
        DebrisParams params = Params(1, 0.0f);
        params.ground = c.ground;
        const Pool out = StepOnce(programs(), MovingBody(), pool, params);
        if (c.floor)
            EXPECT_GE(out[0].s0[1], 0.03f);
        else
            EXPECT_LT(out[0].s0[1], 0.02f);
        EXPECT_EQ(out[1].s0[0], 0.0f);
        EXPECT_GT(out[1].s0[2], 0.0f) << "bounced off the left wall";
        EXPECT_EQ(out[2].s0[0], 1.0f);
        EXPECT_LT(out[2].s0[2], 0.0f) << "bounced off the right wall";
    }
}

TEST_F(DebrisSimulationTest, LeavingTheFrameKillsAtOnce)
{
    struct Case {
        const char* where;
        Piece piece;
        bool dies;
    };
    // Collide off, so the walls do not hold pieces inside.
    const Case cases[] = {
        {"left", LivePiece(-0.19f, 0.5f, -3.0f, 0.0f, 0.9f), true},
        {"right", LivePiece(1.19f, 0.5f, 3.0f, 0.0f, 0.9f), true},
        {"bottom", LivePiece(0.5f, -0.19f, 0.0f, -3.0f, 0.9f), true},
        {"top", LivePiece(0.5f, 1.34f, 0.0f, 3.0f, 0.9f), true},
        {"inside the left margin", LivePiece(-0.15f, 0.5f, -0.5f, 0.0f, 0.9f), false},
        {"inside the top margin", LivePiece(0.5f, 1.3f, 0.0f, 0.5f, 0.9f), false},
    };
    Pool pool{};
    for (size_t k = 0; k < std::size(cases); ++k)
        pool[k] = cases[k].piece;
    DebrisParams params = Params(0, 0.0f);
    params.collide = 0.0f;
    const Pool out = StepOnce(programs(), MovingBody(), pool, params);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].where);
        if (cases[k].dies)
            EXPECT_EQ(out[k].s1[0], 0.0f);
        else
            EXPECT_GT(out[k].s1[0], 0.85f);
    }
}

} // namespace
