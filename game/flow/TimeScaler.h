#pragma once

#include "engine/scene/Component.h"

namespace CoreMechanic {

// Debug control of the global time scale: space pauses and resumes; `scale` (0..1) slows everything
// that runs on scaled time while it is below 1. Written every frame, so it always wins.
class TimeScaler : public Engine::Component {
public:
    float scale() const { return _scale; }
    // Kept to 0..1, as the inspector's slider does.
    void SetScale(float value);

protected:
    void Start() override;
    void Update() override;

private:
    float _scale = 1.0f;
};

}  // namespace CoreMechanic
