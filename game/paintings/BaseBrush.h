#pragma once

#include <memory>

#include "engine/core/InlineFunction.h"
#include "game/paintings/CanvasAnimation.h"

namespace CoreMechanic::Paintings::Brushes {

// What every brush shares: the timed progress sequence that drives a paint animation, and the
// process-wide switch that forces every progress to 1 (the painter sets it while it finishes an
// animation).
class BaseBrush {
public:
    // Called with the progress, 0 to 1, at every step after the first.
    using Update = Engine::InlineFunction<void(float)>;

    virtual ~BaseBrush() = default;

    // For the paintings subsystem: while set, every progress computed is 1.
    static bool ForceFinish() { return s_forceFinish; }
    static void SetForceFinish(bool value) { s_forceFinish = value; }

protected:
    // Gives `animation` the steps Animate(update, time) and returns it, without taking a step.
    static CanvasAnimation& AnimateIfCan(CanvasAnimation& animation, Update update, float time);

private:
    class ProgressSteps;

    // The first step records the start and end times and draws nothing; each later step calls `update`
    // with the progress and ends the sequence once the progress reaches 1. A duration of 0 keeps the
    // progress at 0 until forced.
    static std::unique_ptr<CanvasAnimation::Steps> Animate(Update update, float duration);

    static inline bool s_forceFinish = false;
};

}  // namespace CoreMechanic::Paintings::Brushes
