#pragma once

#include "game/input/IInputRestriction.h"

namespace GameInput {

// Lets nothing through while it is added (during transitions and cut-scenes).
class InputLock final : public IInputRestriction {
public:
    bool Validate(const Engine::Ray&) override { return false; }
};

}  // namespace GameInput
