/*
 * Writes the debris GLSL constants text at compile time. MakeDebrisGlslConstants fills a
 * GlslConstantText held in a constexpr variable, and a static_assert stops the build if the text
 * outgrows its 1024 characters. DebrisGlslConstants returns a pointer into that constant storage,
 * which stays valid for the life of the program.
 */
#include "debris/DebrisGlslConstants.h"

#include "debris/DebrisShape.h"
#include "debris/DebrisTargets.h"

#include <array>
#include <cstddef>

namespace fx {

namespace {

// A GLSL text written at compile time into room of a fixed size; Fits() says whether
// everything went in.
class GlslConstantText {
public:
    constexpr void Line(const char* line)
    {
        Append(line);
        Put('\n');
    }
    // "const int <prefix><name> = <value>;\n"
    constexpr void Int(const char* prefix, const char* name, int value)
    {
        Append("const int ");
        Append(prefix);
        Append(name);
        Append(" = ");
        AppendDecimal(value);
        Append(";\n");
    }
    constexpr bool Fits() const { return fits; }
    constexpr const char* Text() const { return chars.data(); }

private:
    static constexpr size_t kRoom = 1024;

    // Once the room is full, later characters are dropped and fits turns false, so an overlong
    // text shows up through Fits() and is never written past the array.
    constexpr void Put(char c)
    {
        // The last place stays 0, ending the text.
        if (length + 1 < kRoom)
            chars[length++] = c;
        else
            fits = false;
    }
    constexpr void Append(const char* text)
    {
        for (; *text; ++text)
            Put(*text);
    }
    constexpr void AppendDecimal(int value)
    {
        // Negatives are written digit by digit from the remainders' magnitudes, never by negating
        // value, so INT_MIN needs no special case; -42 gives '-', then remainders -2 and -4,
        // printed in reverse as "42".
        if (value < 0)
            Put('-');
        char digits[12] = {};
        int count = 0;
        // do-while, so a value of 0 still writes one "0"; the 12-char buffer holds the 10 digits
        // of any 32-bit int.
        do {
            const int digit = value % 10;
            digits[count++] = char('0' + (digit < 0 ? -digit : digit));
            value /= 10;
        } while (value != 0);
        while (count > 0)
            Put(digits[--count]);
    }

    std::array<char, kRoom> chars{};
    size_t length = 0;
    bool fits = true;
};

constexpr GlslConstantText MakeDebrisGlslConstants()
{
    GlslConstantText text;
    text.Line("// Written from the C++ constants of debris/ (DebrisGlslConstants.cpp).");
    text.Int("", "kAtlasCellsX", kAtlasColumns);
    text.Int("", "kAtlasCellsY", kAtlasRows);
    text.Int("", "kScreenTileListWords", kDebrisTileListWords);
    text.Int("", "kScreenTileListBits", kDebrisTileListBits);
    // One line per named shape, the prefix joined to the shape's name, e.g. kShape plus Leaf gives
    // "const int kShapeLeaf = <its enum value>;".
    for (const DebrisShapeName& shape : kDebrisShapeNames)
        text.Int("kShape", shape.name, int(shape.shape));
    return text;
}

constexpr GlslConstantText kDebrisGlslConstants = MakeDebrisGlslConstants();
static_assert(kDebrisGlslConstants.Fits(), "the debris GLSL constants need more room");

} // namespace

const char* DebrisGlslConstants()
{
    return kDebrisGlslConstants.Text();
}

} // namespace fx
