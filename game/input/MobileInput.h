#pragma once

#include "engine/core/Task.h"
#include "game/input/PointerInput.h"

namespace GameInput {

// Touch screens: a ray through every touch in its first frame, touches in screen order.
//
// The listening loop runs from construction until `token` is cancelled (or this object goes). A failure
// in a RayCasted handler or a restriction ends it and goes to the scheduler's unobserved-failure handler.
class MobileInput final : public PointerInput {
public:
    MobileInput(Engine::Camera& mainCamera, Engine::CancellationToken token);

private:
    Engine::Task<> Listen(Engine::CancellationToken token);
};

}  // namespace GameInput
