#include "game/input/PCInput.h"

#include "engine/core/Awaitables.h"
#include "engine/input/Input.h"

namespace GameInput {

using namespace Engine;

PCInput::PCInput(Camera& mainCamera, CancellationToken token) : PointerInput(mainCamera, std::move(token)) {
    Listen(lifetimeToken()).Forget();
}

Task<> PCInput::Listen(CancellationToken token) {
    while (!token.IsCancellationRequested()) {
        co_await WaitUntil([] { return Input::GetMouseButtonDown(0); }, PlayerLoopTiming::Update, token);
        Cast(Input::mousePosition());
        // The button stays "down" for the rest of this frame: look again from the next frame's Update on.
        co_await NextFrame(PlayerLoopTiming::Update, token);
    }
}

}  // namespace GameInput
