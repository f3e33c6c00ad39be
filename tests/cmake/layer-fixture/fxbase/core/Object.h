// Includes downwards and from a lower top-level folder: allowed.
#pragma once

#include "debris/Pieces.h"
#include "fxbase/frame/Rules.h"
