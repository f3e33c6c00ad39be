// The rules of the "Background" passes (fx/frame/BackgroundRules.h) as GLSL constants, so
// that the passes and the CPU model share one set of numbers; and the reading of the gain
// and of one texel against the plate, which the classify and learn passes share.
#pragma once

namespace fx {

// A shared piece of the background passes: constants, then `float bgGain(...)`
// and `vec2 bgRead(...)`. Built once; the text lives as long as the program.
const char* BackgroundGlslPiece();

} // namespace fx
