/*
 * Each tap call, while enabled, bumps its own counter, logs a line and asks the platform to
 * vibrate; while disabled it does nothing.
 */
#include "game/flow/DesktopHaptics.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace CoreMechanic {

namespace {
// A phone's browser buzzes (navigator.vibrate) where it can; the desktop only counts.
void Buzz(int milliseconds) { Engine::Application::Vibrate(milliseconds); }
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
        // Power 4 buzzes for 40 ms; the bounds are tested before multiplying, so a huge power
        // gives 100 without overflowing.
        Buzz(power <= 0 ? 10 : (power >= 10 ? 100 : 10 * power));
    }
}

}  // namespace CoreMechanic
