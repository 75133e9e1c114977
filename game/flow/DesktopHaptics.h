#pragma once

#include "game/flow/IVibrate.h"

namespace CoreMechanic {

// Haptics where the machine has none (the desktop): every tap that would be felt is counted and logged at
// debug level, so a run can show what a phone would have done.
class DesktopHaptics final : public IVibrate {
public:
    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool enabled) override { _enabled = enabled; }
    void VibrateLight() override;
    void VibrateMedium() override;
    void Feedback(int power) override;

    // Taps given while enabled.
    int lightCount() const { return _light; }
    int mediumCount() const { return _medium; }
    int feedbackCount() const { return _feedback; }

private:
    bool _enabled = false;
    int _light = 0;
    int _medium = 0;
    int _feedback = 0;
};

}  // namespace CoreMechanic
