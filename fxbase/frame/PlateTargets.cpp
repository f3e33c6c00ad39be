#include "fxbase/frame/PlateTargets.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <algorithm>

namespace fx {

int GainTargetSide(fx::Size field)
{
    const int largest = std::max({field.width, field.height, 1});
    int side = 1;
    while (side < largest)
        side *= 2;
    return side;
}

int LastMipLevel(int side)
{
    int level = 0;
    while (side > 1) {
        side /= 2;
        ++level;
    }
    return level;
}

Ensured PlateTargets::Ensure(fx::Size newSize)
{
    if (size == newSize && Exists())
        return Ensured::Kept;
    return Create(newSize) ? Ensured::Made : Ensured::Missing;
}

bool PlateTargets::Create(fx::Size newSize)
{
    Release();
    const int side = GainTargetSide(newSize);
    const bool created = plate.Create(newSize.width, newSize.height, GL_RGBA16) &&
                         reading.Initialise(newSize.width, newSize.height, GL_RGBA32F) &&
                         matte.Initialise(newSize.width, newSize.height, GL_RGBA32F) &&
                         gain.Initialise(side, side, GL_RGBA32F) && guard.Create(1, 1, GL_RGBA32F);
    if (!created) {
        Release();
        return false;
    }
    matte.ClearToTransparent();
    guard.ClearToTransparent();
    {
        // The chain is allocated once here; each frame only regenerates it.
        ffglex::ScopedTextureBinding binding(gain.GetTextureID());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    size = newSize;
    return true;
}

void PlateTargets::Release()
{
    size = fx::Size{};
    plate.Release();
    reading.Release();
    matte.Release();
    gain.Release();
    guard.Release();
}

} // namespace fx
