// A number as people write it in messages and tables: "%g", so 0.5, 24, 1e+06.
#pragma once

#include <string>

namespace ffglhost {

// Floats widen to double exactly, so they print the same through this.
std::string NumberText(double value);

} // namespace ffglhost
