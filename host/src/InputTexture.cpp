/*
 * Describes an input texture: the used width and height within the texture's full hardware size.
 */
#include "ffglhost/InputTexture.h"

#include "ffglhost/Texture2D.h"

#include <cassert>

namespace ffglhost {

InputTexture InputTexture::Whole(const Texture2D& texture)
{
    return Picture(texture, texture.Width(), texture.Height());
}

InputTexture InputTexture::Picture(const Texture2D& texture, uint32_t width, uint32_t height)
{
    // The region must fit inside the texture; assert checks this only in debug builds.
    assert(width <= texture.Width() && height <= texture.Height());
    InputTexture input;
    input.handle = texture.Id();
    input.width = width;
    input.height = height;
    input.hardwareWidth = texture.Width();
    input.hardwareHeight = texture.Height();
    return input;
}

} // namespace ffglhost
