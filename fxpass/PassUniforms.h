// Each pass names its uniforms once: an enum class of them, whose last enumerator is Count,
// and their names in the same order. The program finds every listed location once after
// linking, and the pass sets each uniform by its enumerator, so no frame looks a name up
// and a name spelled wrong in the list is caught by the test that holds every list
// against its program's active uniforms.
#pragma once

#include "ffgl/ffglex/FFGLShader.h"

#include <GL/glew.h>

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace fx {

template <typename U>
using UniformNameList = std::array<const char*, size_t(U::Count)>;

// The names of the uniforms of enum `U`, in the enum's order.
template <typename U, typename... Names>
constexpr UniformNameList<U> UniformNames(Names... names)
{
    static_assert(sizeof...(Names) == size_t(U::Count), "one name for every uniform of the pass");
    return {{names...}};
}

// A pass's names without their enum: what a program resolves after linking.
struct UniformList {
    const char* const* names = nullptr;
    size_t count = 0;

    constexpr UniformList() = default;
    template <size_t N>
    constexpr UniformList(const std::array<const char*, N>& list) : names(list.data()), count(N)
    {
    }
};

// A sampler of a pass and the texture unit it reads. Units never change over a program's
// life, so the program points its samplers at them once after linking, and a frame only
// binds textures to units.
struct SamplerUnit {
    size_t uniform; // the sampler's enumerator in the pass's list
    GLuint unit;
};
template <typename U>
constexpr SamplerUnit Sampler(U uniform, GLuint unit)
{
    return {size_t(uniform), unit};
}

// A pass's samplers and units without their enum.
struct SamplerList {
    const SamplerUnit* items = nullptr;
    size_t count = 0;

    constexpr SamplerList() = default;
    template <size_t N>
    constexpr SamplerList(const std::array<SamplerUnit, N>& list) : items(list.data()), count(N)
    {
    }
};

// The locations of one program's listed uniforms, -1 for a name the program does not use
// (a uniform the compiler optimised away takes no value, as GL ignores it too).
class UniformLocations {
public:
    void Resolve(const ffglex::FFGLShader& program, UniformList uniforms);
    // Points each listed sampler at its unit (after Resolve, with this program's list).
    void SetSamplers(SamplerList samplers) const;
    void Clear();

    template <typename U>
    GLint Location(U uniform) const
    {
        assert(locations.size() == size_t(U::Count) && "the program was resolved with another pass's list");
        return locations[size_t(uniform)];
    }

    template <typename U>
    void Set(U uniform, float value) const
    {
        if (const GLint location = Location(uniform); location >= 0)
            glProgramUniform1f(program, location, value);
    }
    template <typename U>
    void Set(U uniform, float x, float y) const
    {
        if (const GLint location = Location(uniform); location >= 0)
            glProgramUniform2f(program, location, x, y);
    }
    template <typename U>
    void Set(U uniform, float x, float y, float z, float w) const
    {
        if (const GLint location = Location(uniform); location >= 0)
            glProgramUniform4f(program, location, x, y, z, w);
    }
    template <typename U>
    void Set(U uniform, int value) const
    {
        if (const GLint location = Location(uniform); location >= 0)
            glProgramUniform1i(program, location, value);
    }

private:
    GLuint program = 0;
    std::vector<GLint> locations;
};

} // namespace fx
