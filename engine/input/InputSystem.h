#pragma once

#include "engine/core/PlayerLoop.h"

namespace Engine {

// Applies the queued raw input at the start of every frame, in the loop's Input phase. One per loop;
// it leaves the loop when destroyed.
class InputSystem {
public:
    static constexpr int Order = 0;

    explicit InputSystem(PlayerLoop& loop);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

private:
    PlayerLoop& _loop;
    PlayerLoop::SystemId _system;
};

}  // namespace Engine
