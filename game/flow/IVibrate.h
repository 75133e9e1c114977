#pragma once

namespace CoreMechanic {

// Haptic taps. While disabled, every request is ignored; callers do not check.
class IVibrate {
public:
    virtual ~IVibrate() = default;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void VibrateLight() = 0;
    virtual void VibrateMedium() = 0;
    virtual void Feedback(int power) = 0;
};

}  // namespace CoreMechanic
