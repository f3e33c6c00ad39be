// Running library functions on the GPU for comparison with the CPU references.
#pragma once

#include "QuadProgram.h"
#include "ShaderReference.h"

#include "ffglhost/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shtest {

// The support quad hands the fragment stage v_uv (0..1, texel centres); the kit's vertex
// stage hands i_uv = uv * maxUV and i_pictureUV = uv. Macros in place of the input
// declarations reproduce that, so assembled texts run unchanged on the support quad.
std::string ForSupportQuad(std::string text);

// FunctionProgram(code) compiled for the support quad; the test fails when it does not
// compile.
ffglhost::Expected<testsupport::QuadProgram> CompileFunctionProgram(const std::string& code);
ffglhost::Expected<testsupport::QuadProgram> CompileProgramText(const std::string& text);

// An RGBA32F texture (linear, clamp to edge) holding the image.
ffglhost::Texture2D MakeTexture(const shref::Image& image);

// Draws the program over a w x h target and returns the result as an image; fails the test
// when GL reports an error.
shref::Image Render(const testsupport::QuadProgram& program, int w, int h,
                    const std::vector<testsupport::SamplerInput>& inputs = {});

// One row of argument vectors: case i is texel (i, 0) of a N x 1 RGBA32F texture.
shref::Image ArgumentRow(const std::vector<shref::vec4>& args);

// Largest difference over all channels, and where it is: absolute where the reference is
// at most 1 in size, relative above; NaN matches only NaN, infinity only itself.
struct Difference {
    float worst = 0.0f;
    int x = -1, y = -1, channel = -1;
    float gpu = 0.0f, cpu = 0.0f;
};
Difference Compare(const shref::Image& gpu, const shref::Image& cpu);
std::ostream& operator<<(std::ostream& os, const Difference& d);

// Distance between two values in 0..1 that wrap around (results of fract()).
float WrappedDistance(float a, float b);

} // namespace shtest
