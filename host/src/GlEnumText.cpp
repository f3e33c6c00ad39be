/*
 * Turns GL enum values into their names for state reports. A switch covers blend equations, blend
 * factors and polygon modes, and any other value is printed in hexadecimal. Texture units become
 * GL_TEXTUREn by their offset from GL_TEXTURE0, and booleans become GL_TRUE or GL_FALSE.
 */
#include "GlEnumText.h"

#include <cstdio>

namespace ffglhost {

std::string GlEnumText(GLenum value)
{
    switch (value) {
    // Blend equations.
    case GL_FUNC_ADD:
        return "GL_FUNC_ADD";
    case GL_FUNC_SUBTRACT:
        return "GL_FUNC_SUBTRACT";
    case GL_FUNC_REVERSE_SUBTRACT:
        return "GL_FUNC_REVERSE_SUBTRACT";
    case GL_MIN:
        return "GL_MIN";
    case GL_MAX:
        return "GL_MAX";
    // Blend factors (GL_ZERO and GL_ONE share their values with GL_FALSE and GL_TRUE).
    case GL_ZERO:
        return "GL_ZERO";
    case GL_ONE:
        return "GL_ONE";
    case GL_SRC_COLOR:
        return "GL_SRC_COLOR";
    case GL_ONE_MINUS_SRC_COLOR:
        return "GL_ONE_MINUS_SRC_COLOR";
    case GL_DST_COLOR:
        return "GL_DST_COLOR";
    case GL_ONE_MINUS_DST_COLOR:
        return "GL_ONE_MINUS_DST_COLOR";
    case GL_SRC_ALPHA:
        return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA:
        return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_DST_ALPHA:
        return "GL_DST_ALPHA";
    case GL_ONE_MINUS_DST_ALPHA:
        return "GL_ONE_MINUS_DST_ALPHA";
    case GL_CONSTANT_COLOR:
        return "GL_CONSTANT_COLOR";
    case GL_ONE_MINUS_CONSTANT_COLOR:
        return "GL_ONE_MINUS_CONSTANT_COLOR";
    case GL_CONSTANT_ALPHA:
        return "GL_CONSTANT_ALPHA";
    case GL_ONE_MINUS_CONSTANT_ALPHA:
        return "GL_ONE_MINUS_CONSTANT_ALPHA";
    case GL_SRC_ALPHA_SATURATE:
        return "GL_SRC_ALPHA_SATURATE";
    // Polygon modes.
    case GL_POINT:
        return "GL_POINT";
    case GL_LINE:
        return "GL_LINE";
    case GL_FILL:
        return "GL_FILL";
    default:
        break;
    }
    char text[16];
    // Pads to at least four hexadecimal digits, so 5 becomes "0x0005". A 32-bit value needs at
    // most ten characters, which fits in 16.
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string TextureUnitText(GLenum unit)
{
    // GL_TEXTURE0 + 3 gives "GL_TEXTURE3". GLenum is unsigned, so a unit below GL_TEXTURE0 gives a
    // wrapped large number.
    return "GL_TEXTURE" + std::to_string(unit - GL_TEXTURE0);
}

std::string GlBooleanText(GLboolean value)
{
    // Any value other than GL_FALSE counts as true.
    return value != GL_FALSE ? "GL_TRUE" : "GL_FALSE";
}

} // namespace ffglhost
