// Reads a fuzzer's bytes as a script of host calls: small integers, choices and float bit
// patterns. Past the end every read gives zero, so any input is a complete script.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fxfuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Exhausted() const { return m_offset >= m_size; }

    uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }

    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }

    uint64_t U64() { return uint64_t(U32()) | (uint64_t(U32()) << 32); }

    // 0 .. count-1.
    uint32_t Below(uint32_t count) { return count > 1 ? Byte() % count : 0; }

    // An index around a table of `count` entries: mostly inside, sometimes just past the end
    // or far beyond it.
    uint32_t Index(uint32_t count)
    {
        switch (Below(8)) {
        case 0:
            return count;
        case 1:
            return count + Byte();
        case 2:
            return U32();
        default:
            return count > 0 ? Byte() % count : 0;
        }
    }

    // Any float bit pattern, with the values that break arithmetic more often than chance.
    float Float()
    {
        static const float kEdges[] = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       0.5f,
                                       1e-30f,
                                       1e30f,
                                       3.4e38f,
                                       -3.4e38f,
                                       __builtin_inff(),
                                       -__builtin_inff(),
                                       __builtin_nanf("")};
        const uint8_t pick = Byte();
        if (pick < 64)
            return kEdges[pick % (sizeof kEdges / sizeof kEdges[0])];
        if (pick < 160)
            return float(Byte()) / 64.0f - 1.0f; // -1 .. 3, steps of 1/64
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    double Double()
    {
        const uint8_t pick = Byte();
        if (pick < 128)
            return double(Float());
        const uint64_t bits = U64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Up to maxLength bytes as text (may hold NULs).
    std::string Text(size_t maxLength)
    {
        const size_t length = std::min<size_t>(Byte(), maxLength);
        std::string text;
        for (size_t i = 0; i < length && !Exhausted(); ++i)
            text.push_back(char(Byte()));
        return text;
    }

    // The rest of the input.
    std::string Rest()
    {
        std::string text(reinterpret_cast<const char*>(m_data) + std::min(m_offset, m_size),
                         m_size - std::min(m_offset, m_size));
        m_offset = m_size;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace fxfuzz
