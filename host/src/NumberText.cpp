/*
 * Formats with %g, so 0.5 gives "0.5" and 1e-07 gives "1e-07".
 */
#include "ffglhost/NumberText.h"

#include <cstdio>

namespace ffglhost {

std::string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace ffglhost
