// Program texts for the shader library tests, built the way the framework builds the main
// pass, so that every function is tested as effect code sees it: behind the kit's header,
// the parameter uniforms, the switches and the guards, and through the call rewrite.
#pragma once

#include "fxbase/core/ShaderAssembly.h"

#include <string>
#include <string_view>

namespace shtest {

// The full prelude as the framework concatenates it: common section, looks, brand kit.
std::string FullPrelude();

// The kit's fragment header followed by one float uniform per framework parameter.
// Studio_3D and the four motion parameters only exist when the effect asked for them.
std::string KitHeaderAndParams(bool studio3D = true, bool motionParams = true);

// Assembly inputs with the real guard, prelude and wrapper texts.
fx::ShaderAssemblyInputs RealInputs(std::string effectSource, bool studio3D = true, bool motionParams = true,
                                    bool brand = false);

// A complete main-pass program as the kit compiles it.
std::string MainProgram(const fx::ShaderAssemblyInputs& in);

// A complete program whose own main() (in `code`) calls prelude functions directly, without
// the wrapper: header, parameters, the four switches as for the plug-in's effect, the
// declarations, the guards and the rewritten prelude + code.
std::string FunctionProgram(std::string_view code);

} // namespace shtest
