/*
 * Turns new touches into rays: a coroutine started by the constructor waits until the screen is
 * touched, casts the touches that have just begun, then sleeps until the next frame.
 */
#include "game/input/MobileInput.h"

#include "engine/core/Awaitables.h"
#include "engine/input/Input.h"

namespace GameInput {

using namespace Engine;

MobileInput::MobileInput(Camera& mainCamera, CancellationToken token) : PointerInput(mainCamera, std::move(token)) {
    Listen(lifetimeToken()).Forget();
}

Task<> MobileInput::Listen(CancellationToken token) {
    while (!token.IsCancellationRequested()) {
        co_await WaitUntil([] { return Input::touchCount() > 0; }, PlayerLoopTiming::Update, token);
        const int count = Input::touchCount();
        for (int i = 0; i < count; ++i) {
            const Touch touch = Input::GetTouch(i);
            // A held finger keeps touchCount above zero and brings the loop round each frame, so
            // the phase test skips touches already cast.
            if (touch.phase != TouchPhase::Began) {
                continue;
            }
            Cast({touch.position.x, touch.position.y, 0.0f});
        }
        if (token.IsCancellationRequested()) {
            break;
        }
        // This frame's touches are handled: look again from the next frame's Update on.
        co_await NextFrame(PlayerLoopTiming::Update, token);
    }
}

}  // namespace GameInput
