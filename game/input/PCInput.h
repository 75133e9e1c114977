#pragma once

#include "engine/core/Task.h"
#include "game/input/PointerInput.h"

namespace GameInput {

// Mouse: a ray through the pointer in every frame the left button goes down.
//
// The listening loop runs from construction until `token` is cancelled (or this object goes). A failure
// in a RayCasted handler or a restriction ends it and goes to the scheduler's unobserved-failure handler.
class PCInput final : public PointerInput {
public:
    PCInput(Engine::Camera& mainCamera, Engine::CancellationToken token);

private:
    Engine::Task<> Listen(Engine::CancellationToken token);
};

}  // namespace GameInput
