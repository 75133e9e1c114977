#pragma once

#include "game/dudes/animators/DudeAnimator.h"

namespace CoreMechanic::Dudes::Animators {

// Marks the head as animated while a task runs; the motion itself is the animation controller's.
class HeadAnimator : public DudeAnimator {
public:
    void BeginAnimate(Engine::CancellationToken ct) override;
    void EndAnimate() override;
};

}  // namespace CoreMechanic::Dudes::Animators
