#include "game/flow/TimeScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace CoreMechanic {

void TimeScaler::SetScale(float value) { _scale = std::clamp(value, 0.0f, 1.0f); }

void TimeScaler::Start() { _scale = 1.0f; }

void TimeScaler::Update() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Space)) {
        // Running (near 1) pauses; anything slower, paused included, resumes at full speed.
        _scale = std::fabs(_scale - 1.0f) < 0.5f ? 0.0f : 1.0f;
    }
    Engine::Time::SetTimeScale(_scale);
}

}  // namespace CoreMechanic
