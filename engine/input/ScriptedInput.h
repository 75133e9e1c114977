#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/PlayerLoop.h"

namespace Engine {

// Plays prepared input into the queue, for tests and demos. What is scheduled for frame N (as
// Time::frameCount() counts) is posted at the start of frame N, just before the InputSystem applies it.
class ScriptedInput {
public:
    explicit ScriptedInput(PlayerLoop& loop);
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    ScriptedInput& At(int64_t frame, std::function<void()> post);
    // A finger (or the left mouse button) down at `at` on `frame`, held `heldFrames` more frames, then
    // lifted where it went down.
    ScriptedInput& Tap(int64_t frame, glm::vec2 at, int fingerId = 0, int heldFrames = 0);
    ScriptedInput& Click(int64_t frame, glm::vec2 at, int heldFrames = 0);

    bool Done() const { return _steps.empty(); }

private:
    struct Step {
        int64_t frame;
        std::function<void()> post;
    };
    void Play();

    PlayerLoop& _loop;
    PlayerLoop::SystemId _system;
    std::vector<Step> _steps;  // in the order scheduled
    std::vector<Step> _due, _later;  // Play's
};

}  // namespace Engine
