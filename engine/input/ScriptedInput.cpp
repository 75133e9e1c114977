#include "engine/input/ScriptedInput.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

namespace Engine {

// One below InputSystem's order, so what Play posts is queued before BeginFrame runs in the same
// frame.
ScriptedInput::ScriptedInput(PlayerLoop& loop)
    : _loop(loop), _system(loop.AddSystem(LoopPhase::Input, InputSystem::Order - 1, [this] { Play(); })) {}

ScriptedInput::~ScriptedInput() {
    _loop.RemoveSystem(_system);
}

ScriptedInput& ScriptedInput::At(int64_t frame, std::function<void()> post) {
    _steps.push_back({frame, std::move(post)});
    return *this;
}

ScriptedInput& ScriptedInput::Tap(int64_t frame, glm::vec2 at, int fingerId, int heldFrames) {
    At(frame, [=] { Input::PostTouch(fingerId, at.x, at.y, TouchEventKind::Down); });
    // The extra 1 puts the release on a later frame than the press even with no hold: frame 10
    // with heldFrames 2 lifts at 13.
    return At(frame + 1 + heldFrames, [=] { Input::PostTouch(fingerId, at.x, at.y, TouchEventKind::Up); });
}

ScriptedInput& ScriptedInput::Click(int64_t frame, glm::vec2 at, int heldFrames) {
    At(frame, [=] {
        Input::PostMouseMove(at.x, at.y);
        Input::PostMouseButton(0, true);
    });
    return At(frame + 1 + heldFrames, [] { Input::PostMouseButton(0, false); });
}

void ScriptedInput::Play() {
    const int64_t now = Time::frameCount();
    // Steps for frames already past are played late rather than dropped. The lists are members, kept
    // with their room: a frame that plays steps allocates nothing.
    _due.clear();
    _later.clear();
    for (Step& s : _steps) {
        (s.frame <= now ? _due : _later).push_back(std::move(s));
    }
    _steps.swap(_later);
    for (Step& s : _due) {
        s.post();  // may schedule more steps, into _steps
    }
    _due.clear();
}

}  // namespace Engine
