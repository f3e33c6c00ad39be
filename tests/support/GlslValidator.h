// Runs glslangValidator on a shader text. It follows the GLSL 4.10 rules more strictly
// than Mesa, which accepts some code that other drivers reject.
#pragma once

#include <string>

namespace testsupport {

struct Validation {
    bool valid = false;
    std::string log;
};

// False when the tool is not installed; tests then skip with a message.
bool ValidatorAvailable();
Validation ValidateFragment(const std::string& text);
Validation ValidateVertex(const std::string& text);

} // namespace testsupport
