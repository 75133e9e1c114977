#pragma once

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Ray.h"
#include "engine/render/Camera.h"
#include "game/input/IInput.h"
#include "game/input/RestrictionList.h"

namespace GameInput {

// What the pointer inputs share: the main camera, the restrictions, the RayCasted event, and the lifetime
// of their listening loop. A derived input starts its loop on lifetimeToken() in its constructor.
class PointerInput : public IInput {
public:
    ~PointerInput() override;
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    Engine::Event<const Engine::Ray&>& RayCasted() override { return _rayCasted; }
    void AddRestriction(IInputRestriction& restriction) override { _restrictions.Add(restriction); }
    void RemoveRestriction(IInputRestriction& restriction) override { _restrictions.Remove(restriction); }

protected:
    PointerInput(Engine::Camera& mainCamera, Engine::CancellationToken token);

    Engine::Camera& camera() const { return _camera; }
    // Cancelled with the caller's token or by the destructor, so a suspended loop never outlives us.
    Engine::CancellationToken lifetimeToken() const { return _lifetime.Token(); }
    // Raises RayCasted with a ray through `screenPoint` (pixels) unless a restriction vetoes it.
    void Cast(const glm::vec3& screenPoint);

private:
    Engine::Camera& _camera;
    RestrictionList _restrictions;
    Engine::Event<const Engine::Ray&> _rayCasted;
    Engine::CancellationTokenSource _lifetime;
};

}  // namespace GameInput
