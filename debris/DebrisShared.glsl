// What the debris programs share: the hash every random choice of a piece comes from, and
// the layout of the atlas, kAtlasCellsX x kAtlasCellsY cells, where piece i owns cell
// (i mod kAtlasCellsX, i div kAtlasCellsX). Follows the constants written from the C++ side
// (DebrisGlslConstants.h); the program texts put them first.

// The hash multiplies its input by ~456 and then squares it, so one rounding step of
// difference in p gives an unrelated result. `precise` keeps every driver from fusing the
// multiply-adds that build hash inputs, so the same piece gets the same random numbers
// everywhere.
float h21(vec2 p)
{
    precise vec2 q = fract(p * vec2(123.34, 456.21));
    precise float d = q.x * (q.x + 45.32) + q.y * (q.y + 45.32);
    q += d;
    precise float r = q.x * q.y;
    return fract(r);
}

const vec2 kAtlasCells = vec2(float(kAtlasCellsX), float(kAtlasCellsY));
