#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/IntrusiveList.h"
#include "engine/tween/Tween.h"

namespace Engine {

class AnimationCurve;
class TweenAwaiter;
namespace detail {
class TweenCore;
}

// Owns every live tween and advances them. The frame loop calls Update once per frame, after the Update
// phase, with scaled time. The most recently constructed manager that is still alive is the default,
// which the Tweens:: creation functions use.
//
// Destroying a manager drops its tweens silently (no callbacks); their handles turn inactive, and
// coroutines still waiting on them are never resumed (their owners destroy them).
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Throws std::logic_error when there is none.
    static TweenManager& Default();
    static TweenManager* TryDefault();

    // Advances every tween once. Tweens created meanwhile (by callbacks or resumed coroutines) are first
    // advanced by the next Update. Waiting coroutines resume from in here: at the start for tweens that
    // died since, or whose wait was cancelled, and at the end for tweens that died during it.
    void Update(float deltaSeconds);

    // Live tweens, nested ones included.
    size_t ActiveCount() const;

    // Takes a new tween and hands out its handle.
    Tween Add(std::unique_ptr<detail::TweenCore> tween);
    // The tween with this id, dead or not, or nullptr once it is gone.
    detail::TweenCore* Find(uint64_t id) const;
    static TweenManager* FromSerial(uint64_t serial);
    uint64_t Serial() const { return _serial; }
    // A copy of `curve` kept for the manager's life and shared by every tween eased with an equal curve
    // (a game eases with a few curves, again and again); nullptr once it keeps too many.
    const AnimationCurve* SharedCurve(const AnimationCurve& curve);

private:
    friend class TweenAwaiter;
    void Advance(detail::TweenCore& tween, double deltaSeconds);
    void ResumeAwaiters();
    void RemoveDead();

    uint64_t _serial;
    uint64_t _nextId = 1;
    bool _updating = false;
    static constexpr size_t TweensAtOnce = 128;
    std::vector<std::unique_ptr<detail::TweenCore>> _tweens;   // by id
    std::vector<std::unique_ptr<detail::TweenCore>> _pending;  // created during an update, by id
    std::vector<std::unique_ptr<detail::TweenCore>> _dying;    // kept for its capacity
    IntrusiveList<TweenAwaiter> _awaiters;
    // The distinct easing curves tweens use, each copied once. Curves made at set-up with room for a few
    // keys wait in `_spareCurves`, so that a curve first eased with mid-game is copied without the heap.
    static constexpr size_t MaxCurves = 64;
    static constexpr size_t SpareCurves = 8;
    static constexpr size_t SpareCurveKeys = 8;
    std::vector<std::unique_ptr<AnimationCurve>> _curves;
    std::vector<std::unique_ptr<AnimationCurve>> _spareCurves;
};

}  // namespace Engine
