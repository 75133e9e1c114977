#pragma once

#include "engine/math/Ray.h"

namespace GameInput {

// A rule a pointer ray must pass before the game hears of it (a tutorial step, a popup, a lock).
class IInputRestriction {
public:
    virtual ~IInputRestriction() = default;
    // True lets the ray through.
    virtual bool Validate(const Engine::Ray& ray) = 0;
};

}  // namespace GameInput
