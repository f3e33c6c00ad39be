// The numbers the debris programs share with the C++ side, written once, in C++: the atlas
// layout and the tile lists (DebrisTargets.h) and the piece shapes (DebrisShape.h). Every
// debris program starts with this text, before DebrisShared.glsl, so GLSL names them:
//   kAtlasCellsX, kAtlasCellsY            the atlas's cells across and down, one per piece
//   kScreenTileListWords, kScreenTileListBits
//                                         a screen tile's list: its words, bits per word
//   kShape<name>                          each DebrisShape, e.g. kShapeLeaf
#pragma once

namespace fx {

// A comment line, then one line "const int <name> = <value>;" per constant; the compiler
// writes it.
const char* DebrisGlslConstants();

} // namespace fx
