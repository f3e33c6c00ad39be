// Paths of the fixture plug-ins built beside these tests (set by CMake).
#pragma once

namespace hosttest {

// A working effect: "Level" (range 0..2) and "Mode" (Solid, Copy Input, Leak Bindings).
inline const char* SolidEffectFixture() { return HOSTTEST_SOLID_EFFECT_FIXTURE; }
// INITIALISE_V2 logs a line and fails.
inline const char* FailingInitFixture() { return HOSTTEST_FAILING_INIT_FIXTURE; }
// A shared library with no plugMain.
inline const char* NoPlugMainFixture() { return HOSTTEST_NO_PLUGMAIN_FIXTURE; }
// The ffgl-render executable.
inline const char* FfglRenderExecutable() { return HOSTTEST_FFGL_RENDER; }

} // namespace hosttest
