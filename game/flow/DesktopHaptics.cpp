#include "game/flow/DesktopHaptics.h"

#include <string>

#include "engine/core/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebBrowser.h"
#endif

namespace CoreMechanic {

namespace {
// A phone's browser buzzes (navigator.vibrate) where it can; the desktop only counts.
void Buzz([[maybe_unused]] int milliseconds) {
#ifdef __EMSCRIPTEN__
    Engine::Web::Vibrate(milliseconds);
#endif
}
}  // namespace

void DesktopHaptics::VibrateLight() {
    if (_enabled) {
        ++_light;
        Engine::Log::Debug("haptics: light tap");
        Buzz(10);
    }
}

void DesktopHaptics::VibrateMedium() {
    if (_enabled) {
        ++_medium;
        Engine::Log::Debug("haptics: medium tap");
        Buzz(25);
    }
}

void DesktopHaptics::Feedback(int power) {
    if (_enabled) {
        ++_feedback;
        Engine::Log::Debug("haptics: feedback " + std::to_string(power));
        Buzz(power <= 0 ? 10 : (power >= 10 ? 100 : 10 * power));
    }
}

}  // namespace CoreMechanic
