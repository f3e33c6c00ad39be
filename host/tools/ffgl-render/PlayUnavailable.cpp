// The play verb in a build without a window library: it says what the build lacked.
#include "Verb.h"

namespace ffglrender {

int RunPlay(const Verb&, const std::vector<std::string>&)
{
    return Failure("this ffgl-render was built without play: it needs GLFW and Dear ImGui (Debian: libglfw3-dev, "
                   "libimgui-dev) when the build is configured");
}

} // namespace ffglrender
