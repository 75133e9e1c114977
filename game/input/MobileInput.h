#pragma once

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/render/Camera.h"
#include "game/input/IInput.h"
#include "game/input/RestrictionList.h"

namespace GameInput {

// Touch screens: a ray through every touch in its first frame, touches in screen order.
//
// The listening loop runs from construction until `token` is cancelled (or this object goes). A failure
// in a RayCasted handler or a restriction ends it and goes to the scheduler's unobserved-failure handler.
class MobileInput final : public IInput {
public:
    MobileInput(Engine::Camera& mainCamera, Engine::CancellationToken token);
    ~MobileInput() override;
    MobileInput(const MobileInput&) = delete;
    MobileInput& operator=(const MobileInput&) = delete;

    Engine::Event<const Engine::Ray&>& RayCasted() override { return _rayCasted; }
    void AddRestriction(IInputRestriction& restriction) override { _restrictions.Add(restriction); }
    void RemoveRestriction(IInputRestriction& restriction) override { _restrictions.Remove(restriction); }

private:
    Engine::Task<> Listen(Engine::CancellationToken token);

    Engine::Camera& _camera;
    RestrictionList _restrictions;
    Engine::Event<const Engine::Ray&> _rayCasted;
    // Cancelled with the caller's token or by the destructor, so a suspended loop never outlives us.
    Engine::CancellationTokenSource _lifetime;
};

}  // namespace GameInput
