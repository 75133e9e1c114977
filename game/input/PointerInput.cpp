/*
 * Turns a screen point into a world ray and raises the event if the restrictions allow it; a
 * linked token source ties the derived input's loop to the caller's token.
 */
#include "game/input/PointerInput.h"

namespace GameInput {

PointerInput::PointerInput(Engine::Camera& mainCamera, Engine::CancellationToken token)
    : _camera(mainCamera), _lifetime(Engine::CancellationTokenSource::CreateLinkedTokenSource(token)) {
    _rayCasted.Subscribe([](const Engine::Ray&) {});
}

PointerInput::~PointerInput() { _lifetime.Cancel(); }

void PointerInput::Cast(const glm::vec3& screenPoint) {
    const Engine::Ray ray = _camera.ScreenPointToRay(screenPoint);
    if (_restrictions.Allows(ray)) {
        _rayCasted.Invoke(ray);
    }
}

}  // namespace GameInput
