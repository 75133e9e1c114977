#include "game/input/PCInput.h"

#include "engine/core/Awaitables.h"
#include "engine/input/Input.h"

namespace GameInput {

using namespace Engine;

PCInput::PCInput(Camera& mainCamera, CancellationToken token)
    : _camera(mainCamera), _lifetime(CancellationTokenSource::CreateLinkedTokenSource(token)) {
    _rayCasted.Subscribe([](const Ray&) {});
    Listen(_lifetime.Token()).Forget();
}

PCInput::~PCInput() {
    _lifetime.Cancel();
}

Task<> PCInput::Listen(CancellationToken token) {
    while (!token.IsCancellationRequested()) {
        co_await WaitUntil([] { return Input::GetMouseButtonDown(0); }, PlayerLoopTiming::Update, token);
        const Ray ray = _camera.ScreenPointToRay(Input::mousePosition());
        if (_restrictions.Allows(ray)) {
            _rayCasted.Invoke(ray);
        }
        // The button stays "down" for the rest of this frame: look again from the next frame's Update on.
        co_await NextFrame(PlayerLoopTiming::Update, token);
    }
}

}  // namespace GameInput
