// The soak's only source of chance. A run is replayed from its seed, so every decision
// goes through this, and the distributions are written out here rather than taken from
// <random>, whose distributions differ between standard libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace ffglsoak {

class SoakRandom {
public:
    explicit SoakRandom(uint64_t seed) : m_engine(seed) {}

    // [0, 1)
    double Unit() { return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double probability) { return Unit() < probability; }
    // [low, high)
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    // [0, count); count > 0
    size_t Below(size_t count) { return static_cast<size_t>(m_engine() % count); }
    // [low, high], both inclusive
    uint32_t Integer(uint32_t low, uint32_t high) { return low + static_cast<uint32_t>(Below(high - low + 1)); }

private:
    std::mt19937_64 m_engine; // its output sequence is fixed by the standard
};

} // namespace ffglsoak
