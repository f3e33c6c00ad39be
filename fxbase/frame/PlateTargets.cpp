#include "fxbase/frame/PlateTargets.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"

#include <algorithm>

namespace fx {

int GainTargetSide(fx::Size grid)
{
    const int largest = std::max({grid.width, grid.height, 1});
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
                         gain.Initialise(side, side, GL_RGBA32F) && guard.Create(1, 1, GL_RGBA32F) && AttachReading();
    if (!created) {
        Release();
        return false;
    }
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

bool PlateTargets::AttachReading()
{
    // Only the plate's corner of the gain target is drawn each frame: the rest holds the
    // zeros it is cleared to here, counted as nothing in the means.
    gain.ClearToTransparent();
    ffglex::ScopedDrawFBOBinding binding(gain.GetGLID());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, reading.GetTextureID(), 0);
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, attachments); // state of this framebuffer, not of the context
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void PlateTargets::Release()
{
    size = fx::Size{};
    plate.Release();
    // The gain target's framebuffer goes first, so the reading texture is attached nowhere
    // when it is deleted.
    gain.Release();
    reading.Release();
    guard.Release();
}

} // namespace fx
