// Program texts built from the effect's source exactly as the plug-in builds its main pass,
// and the few GL helpers the effect tests share.
#pragma once

#include "QuadProgram.h"
#include "ShaderReference.h"

#include "ffglhost/Expected.h"
#include "ffglhost/Texture2D.h"

#include <string>
#include <vector>

namespace glimbotest {

// The plug-in's complete main-pass text: kit header, the 23 parameter uniforms, switches,
// declarations, guards and the rewritten prelude + effect + wrapper.
std::string PluginMainPass();

// The same program with `entry` in place of the framework's wrapper: the effect is
// assembled as in the plug-in (its main() renamed fxMainVor, i_uv read as fxUV, guarded
// calls) and `entry` is the program's main().
std::string EffectProgram(const std::string& entry);

// Compiles a kit-style text for the support quad, whose vertex stage hands out v_uv: i_uv
// becomes v_uv * maxUV and i_pictureUV v_uv, as the kit's vertex stage makes them.
ffglhost::Expected<testsupport::QuadProgram> CompileForQuad(std::string text);

// An RGBA32F texture (linear, clamp to edge) holding the image, row 0 at the bottom.
ffglhost::Texture2D Upload(const shref::Image& image);

shref::Image Render(const testsupport::QuadProgram& program, int w, int h,
                    const std::vector<testsupport::SamplerInput>& inputs = {});

} // namespace glimbotest
