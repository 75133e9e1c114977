#pragma once

#include <algorithm>
#include <utility>

#include "engine/core/InlineFunction.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenMath.h"

namespace Engine::detail {

// A tween of one value through a getter and a setter. Absolute: sets start..end. Additive (a "By" tween):
// adds the eased increment since its last step to whatever the value is now, so several combine.
template <class T>
class ValueTween final : public TweenCore {
public:
    using Getter = InlineFunction<T()>;
    using Setter = InlineFunction<void(const T&)>;
    using Math = TweenMath<T>;

    ValueTween(Getter getter, Setter setter, const T& endValue, float duration, bool additive)
        : _getter(std::move(getter)),
          _setter(std::move(setter)),
          _endValue(endValue),
          _duration(std::max(0.0f, duration)),
          _additive(additive) {}

    double LoopDuration() const override { return _duration; }

    void Render(double t, bool playing) override {
        _time = t;
        double play = t - _delay;
        if (play < -TimeTolerance && !_started) {
            return;
        }
        play = std::max(play, 0.0);
        if (!_started) {
            Begin();
        }
        const LoopPoint at = Locate(play);
        const float fraction = _duration > 0.0f ? static_cast<float>(at.within / _duration) : 1.0f;
        const float eased = EaseAt(Backwards(at.loop) ? 1.0f - fraction : fraction);
        if (_additive) {
            const float loops = _loopType == LoopType::Incremental ? static_cast<float>(at.loop) : 0.0f;
            // Exact offsets at loop ends keep the sum of the steps on target.
            const T reached =
                eased == 1.0f && loops == 0.0f ? _endValue : Math::Scale(_endValue, loops + eased);
            const T step = Math::Difference(_applied, reached);
            _applied = reached;
            _setter(Math::Add(_getter(), step));
        } else {
            _setter(ValueAt(at.loop, eased));
        }
        if (playing && _onUpdate) {
            _onUpdate();
        }
    }

    // From(): the current value becomes the destination; the end value (or offset) is set now as the start.
    void FromCurrent() {
        if (!CanChangeFrom()) {
            return;
        }
        _fromMode = FromMode::Current;
        _fromValue = _getter();
        _setter(_relative ? Math::Add(_fromValue, _endValue) : _endValue);
    }

    void FromValue(const T& value) {
        if (!CanChangeFrom()) {
            return;
        }
        _fromMode = FromMode::Given;
        _fromValue = value;
        _setter(value);
    }

private:
    enum class FromMode { None, Current, Given };

    bool CanChangeFrom() const {
        if (_additive) {
            Log::Warning("Tween::From: an additive tween has no start value to set; ignored");
            return false;
        }
        if (_started) {
            Log::Warning("Tween::From: the tween has already started; ignored");
            return false;
        }
        return true;
    }

    void Begin() {
        _started = true;
        switch (_fromMode) {
            case FromMode::None:
                if (!_additive) {
                    _start = _getter();
                    _end = _relative ? Math::Add(_start, _endValue) : _endValue;
                }
                break;
            case FromMode::Current:
                _end = _fromValue;
                _start = _relative ? Math::Add(_fromValue, _endValue) : _endValue;
                break;
            case FromMode::Given:
                _start = _fromValue;
                _end = _relative ? Math::Add(_fromValue, _endValue) : _endValue;
                break;
        }
        _applied = Math::Zero();
    }

    T ValueAt(int64_t loop, float eased) const {
        if (_loopType != LoopType::Incremental || loop == 0) {
            return Math::Lerp(_start, _end, eased);
        }
        const T delta = Math::Difference(_start, _end);
        const T from = Math::Add(_start, Math::Scale(delta, static_cast<float>(loop)));
        return Math::Lerp(from, Math::Add(from, delta), eased);
    }

    Getter _getter;
    Setter _setter;
    T _endValue;  // as given: an end, or an offset when relative or additive
    float _duration;
    bool _additive;
    FromMode _fromMode = FromMode::None;
    T _fromValue = Math::Zero();
    T _start = Math::Zero();
    T _end = Math::Zero();
    T _applied = Math::Zero();  // additive: the offset added so far
};

}  // namespace Engine::detail
