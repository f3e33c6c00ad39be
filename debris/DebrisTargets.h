// The render targets of the debris system: the fx target that receives the main pass in
// debris frames, the tile lists of the culling pass, the four double-buffered 96 x 1 state
// textures and the two atlas copies. The debris programs read the atlas and tile-list
// layouts below from here (DebrisGlslConstants.h).
#pragma once

#include "fxpass/Geometry.h"

#include "ffgl/ffglex/FFGLFBO.h"

#include <array>

namespace fx {

inline constexpr int kDebrisPieces = 96;
inline constexpr int kDebrisStateTextures = 4; // s0..s3
inline constexpr int kAtlasColumns = 12;
inline constexpr int kAtlasRows = 8;
inline constexpr int kAtlasTile = 32;
inline constexpr int kAtlasWidth = kAtlasColumns * kAtlasTile; // 384
inline constexpr int kAtlasHeight = kAtlasRows * kAtlasTile;   // 256
static_assert(kAtlasColumns * kAtlasRows == kDebrisPieces, "one atlas tile per piece");
// The culling pass lists the pieces per tile of kDebrisCullTile x kDebrisCullTile fx texels
// (the last row and column may be cut short), in kDebrisTileListWords channels of
// kDebrisTileListBits bits: whole numbers below 2^24 are exact in a float.
inline constexpr int kDebrisCullTile = 16;
inline constexpr int kDebrisTileListWords = 4;
inline constexpr int kDebrisTileListBits = 24;
static_assert(kDebrisTileListWords * kDebrisTileListBits == kDebrisPieces, "one bit per piece");

// Tiles of kDebrisCullTile texels needed to cover `texels`.
constexpr int DebrisTileCount(int texels)
{
    return (texels + kDebrisCullTile - 1) / kDebrisCullTile;
}

class DebrisTargets {
public:
    // Makes sure every target exists, the fx target at `size` (RGBA8) and the tile lists
    // (RGBA32F) at DebrisTileCount of each side; both are re-created when the size
    // changes. The state textures (RGBA32F) and the atlas (RGBA8) are created once,
    // cleared to transparent black so every slot starts free, and then keep their
    // contents whatever the fx size does. False for a non-positive size or when a target
    // cannot be created; a half-made state or atlas group is released, so the next call
    // tries again. A bool, not fx::Ensured: that lives in fxbase/frame, above this layer,
    // and the caller only asks whether the targets are there.
    bool Ensure(fx::Size size);
    // Frees everything; the next Ensure starts from an empty pool.
    void Release();

    const ffglex::FFGLFBO& Fx() const { return fx; }
    // One texel per tile. Tiles are fixed in uv, so they cover the output at any size: the
    // pixel at uv belongs to the texel at uv x (width, height).
    const ffglex::FFGLFBO& Tiles() const { return tiles; }
    bool PoolExists() const { return state[0][0].IsReady(); }

    // The copy that holds the latest state (k = 0..3) and the one the next frame writes.
    const ffglex::FFGLFBO& State(int k) const { return state[size_t(current)][size_t(k)]; }
    const ffglex::FFGLFBO& NextState(int k) const { return state[size_t(1 - current)][size_t(k)]; }
    const ffglex::FFGLFBO& Atlas() const { return atlas[size_t(current)]; }
    const ffglex::FFGLFBO& NextAtlas() const { return atlas[size_t(1 - current)]; }
    // One index for all pairs: the state copies and the atlas always flip together.
    void Flip() { current = 1 - current; }
    int CurrentIndex() const { return current; }

private:
    [[nodiscard]] bool CreatePool();
    void ReleasePool();

    ffglex::FFGLFBO fx;
    ffglex::FFGLFBO tiles;
    std::array<std::array<ffglex::FFGLFBO, kDebrisStateTextures>, 2> state;
    std::array<ffglex::FFGLFBO, 2> atlas;
    int current = 0;
};

} // namespace fx
