/*
 * Does the time arithmetic and the ending that value tweens and sequences share, on a timeline
 * that counts the delay first.
 */
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine::detail {

double TweenCore::FullDuration() const {
    const double loop = LoopDuration();
    if (_loops < 0) {
        // An endless loop of nothing would never advance: it ends at once instead.
        return loop > TimeTolerance ? std::numeric_limits<double>::infinity() : _delay;
    }
    return _delay + loop * _loops;
}

void TweenCore::Die(bool silent) {
    if (_dead) {
        return;
    }
    // Set before the callback, so a Kill made inside OnKill returns at once and the callback runs
    // only once.
    _dead = true;
    if (!silent && _onKill) {
        _onKill();
    }
}

void TweenCore::Finish() {
    if (_dead) {
        return;
    }
    if (_loops < 0) {
        // Render needs a finite end, so an endless tween is cut to the loops begun so far: 5 s
        // into 2 s loops gives 3, ending at 6 s.
        _loops = static_cast<int>(std::min<int64_t>(Locate(std::max(0.0, _time - _delay)).loop + 1,
                                                    std::numeric_limits<int>::max()));
    }
    Render(FullDuration(), true);
    if (_dead) {
        return;  // a callback killed it on the way
    }
    if (_onComplete) {
        _onComplete();
    }
    Die(false);
}

TweenCore::LoopPoint TweenCore::Locate(double playTime) const {
    const double d = LoopDuration();
    const int64_t last = _loops < 0 ? 0 : _loops - 1;
    if (d <= TimeTolerance) {
        return {last, d};
    }
    // Tested before the division, so the very end of three 2 s loops is {2, 2.0} and not {3, 0.0}.
    if (_loops >= 0 && playTime >= d * _loops - TimeTolerance) {
        return {last, d};
    }
    // At 1.999995 of a 2 s loop this already gives loop 1, and the clamp lifts the slightly
    // negative rest to 0.
    const auto loop = static_cast<int64_t>(std::floor((playTime + TimeTolerance) / d));
    return {loop, std::clamp(playTime - static_cast<double>(loop) * d, 0.0, d)};
}

float TweenCore::EaseAt(float progress) const {
    return _curve ? _curve->Evaluate(progress) : Evaluate(_ease, progress);
}

}  // namespace Engine::detail
