/*
 * Taps are gated on the enabled flag, which starts false, so nothing is counted or logged before
 * SetEnabled(true); switching off later keeps the totals reached so far.
 */
#include "game/flow/DesktopHaptics.h"

#include <string>

#include "engine/core/Log.h"

namespace CoreMechanic {

void DesktopHaptics::VibrateLight() {
    if (_enabled) {
        ++_light;
        Engine::Log::Debug("haptics: light tap");
    }
}

void DesktopHaptics::VibrateMedium() {
    if (_enabled) {
        ++_medium;
        Engine::Log::Debug("haptics: medium tap");
    }
}

void DesktopHaptics::Feedback(int power) {
    if (_enabled) {
        ++_feedback;
        Engine::Log::Debug("haptics: feedback " + std::to_string(power));
    }
}

}  // namespace CoreMechanic
