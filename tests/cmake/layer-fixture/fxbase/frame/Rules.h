// Includes a higher fxbase folder: the check must name this line.
#pragma once

#include "fxbase/core/Object.h"
