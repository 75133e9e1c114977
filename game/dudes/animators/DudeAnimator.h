#pragma once

#include "engine/core/Cancellation.h"
#include "engine/scene/Component.h"

namespace CoreMechanic::Dudes::Animators {

// A small procedural animation on a dude: begun with a token, ended (and restored) on demand.
class DudeAnimator : public Engine::Component {
public:
    bool IsPlaying() const { return _isPlaying; }

    virtual void BeginAnimate(Engine::CancellationToken ct) = 0;
    virtual void EndAnimate() = 0;

protected:
    void SetIsPlaying(bool playing) { _isPlaying = playing; }

private:
    bool _isPlaying = false;
};

}  // namespace CoreMechanic::Dudes::Animators
