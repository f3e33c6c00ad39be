// GL enum values as their names, for readable state reports.
#pragma once

#include <GL/glew.h>

#include <string>

namespace ffglhost {

// "GL_FUNC_ADD", "GL_ONE", "GL_FILL", ...; unknown values as hexadecimal.
std::string GlEnumText(GLenum value);
// "GL_TEXTURE0", "GL_TEXTURE3", ...
std::string TextureUnitText(GLenum unit);
std::string GlBooleanText(GLboolean value);

} // namespace ffglhost
