// Hand-drawn marks around the performer: a white outline, stars and dashes in a ring
// around the body and a zigzag scribble, all boiling like drawn animation.
#pragma once

#include "fxbase/core/FXBase.h"

class ZEMA_Glimbo : public fx::FXBase {
public:
    ZEMA_Glimbo();
    ~ZEMA_Glimbo() override = default;
};
