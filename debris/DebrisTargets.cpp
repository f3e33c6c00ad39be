/*
 * Creates and frees the debris render targets. Ensure rebuilds the fx target and the tile lists
 * together when the size changes, but builds the state and atlas pool only when it is missing.
 * CreatePool builds every pool texture before clearing any, and drops the whole group if one
 * fails. ReleasePool also resets current to 0, so a fresh pool starts from copy 0.
 */
#include "debris/DebrisTargets.h"

namespace fx {

bool DebrisTargets::Ensure(fx::Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return false;
    // The tiles are released with the fx target so that the check below recreates them at the new
    // tile count. For example, a width of 1000 needs (1000 + 15) / 16 = 63 tiles.
    if (!fx.IsReady() || fx.GetWidth() != size.width || fx.GetHeight() != size.height) {
        tiles.Release();
        if (!fx.Initialise(size.width, size.height, GL_RGBA8))
            return false;
    }
    if (!tiles.IsReady() && !tiles.Initialise(DebrisTileCount(size.width), DebrisTileCount(size.height), GL_RGBA32F))
        return false;
    // Checking state[0][0] alone is enough, because a failed CreatePool releases the whole group.
    if (!PoolExists() && !CreatePool())
        return false;
    return true;
}

bool DebrisTargets::CreatePool()
{
    ReleasePool();
    bool created = true;
    for (auto& copy : state)
        for (ffglex::FFGLFBO& texture : copy)
            created = created && texture.Initialise(kDebrisPieces, 1, GL_RGBA32F);
    for (ffglex::FFGLFBO& copy : atlas)
        created = created && copy.Initialise(kAtlasWidth, kAtlasHeight, GL_RGBA8);
    if (!created) {
        ReleasePool();
        return false;
    }
    // Clearing binds each target only for the clear and leaves the viewport alone.
    for (auto& copy : state)
        for (ffglex::FFGLFBO& texture : copy)
            texture.ClearToTransparent();
    for (ffglex::FFGLFBO& copy : atlas)
        copy.ClearToTransparent();
    return true;
}

void DebrisTargets::ReleasePool()
{
    for (auto& copy : state)
        for (ffglex::FFGLFBO& texture : copy)
            texture.Release();
    for (ffglex::FFGLFBO& copy : atlas)
        copy.Release();
    current = 0;
}

void DebrisTargets::Release()
{
    fx.Release();
    tiles.Release();
    ReleasePool();
}

} // namespace fx
