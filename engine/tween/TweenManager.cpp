#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenTask.h"

namespace Engine {

namespace {

// Live managers, oldest first. Handles name their manager by serial, so a dead one is simply not found.
std::vector<TweenManager*>& Managers() {
    static std::vector<TweenManager*> managers;
    return managers;
}

uint64_t g_nextSerial = 1;

detail::TweenCore* FindIn(const std::vector<std::unique_ptr<detail::TweenCore>>& tweens, uint64_t id) {
    const auto it = std::lower_bound(tweens.begin(), tweens.end(), id,
                                     [](const auto& tween, uint64_t wanted) { return tween->Id() < wanted; });
    return it != tweens.end() && (*it)->Id() == id ? it->get() : nullptr;
}

}  // namespace

TweenManager::TweenManager() : _serial(g_nextSerial++) {
    Managers().push_back(this);
    // A busy scene's tweens at once, from the start; the lists keep what they grow to beyond.
    _tweens.reserve(TweensAtOnce);
    _pending.reserve(TweensAtOnce);
    _dying.reserve(TweensAtOnce);
    detail::SequenceCore::ReserveSpares(TweensAtOnce);
    _curves.reserve(MaxCurves);
    _spareCurves.reserve(SpareCurves);
    std::vector<Keyframe> keys;
    for (size_t k = 0; k < SpareCurveKeys; ++k) {
        keys.push_back({static_cast<float>(k), 0.0f, 0.0f, 0.0f});
    }
    for (size_t i = 0; i < SpareCurves; ++i) {
        _spareCurves.push_back(std::make_unique<AnimationCurve>(keys));
    }
}

TweenManager::~TweenManager() {
    auto& managers = Managers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    // Unregistered first: whatever the tweens' callbacks captured may touch handles while it is destroyed.
    for (auto* list : {&_tweens, &_pending}) {
        for (auto& tween : *list) {
            tween->Die(true);
        }
    }
    auto tweens = std::move(_tweens);
    auto pending = std::move(_pending);
}

TweenManager& TweenManager::Default() {
    TweenManager* manager = TryDefault();
    if (manager == nullptr) {
        throw std::logic_error("no TweenManager is alive: tweens need one");
    }
    return *manager;
}

TweenManager* TweenManager::TryDefault() {
    auto& managers = Managers();
    return managers.empty() ? nullptr : managers.back();
}

TweenManager* TweenManager::FromSerial(uint64_t serial) {
    for (TweenManager* manager : Managers()) {
        if (manager->_serial == serial) {
            return manager;
        }
    }
    return nullptr;
}

Tween TweenManager::Add(std::unique_ptr<detail::TweenCore> tween) {
    tween->_id = _nextId++;
    tween->_manager = this;
    const uint64_t id = tween->_id;
    (_updating ? _pending : _tweens).push_back(std::move(tween));
    return Tween(_serial, id);
}

const AnimationCurve* TweenManager::SharedCurve(const AnimationCurve& curve) {
    const auto same = [&curve](const std::unique_ptr<AnimationCurve>& kept) {
        const auto& a = kept->Keys();
        const auto& b = curve.Keys();
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Keyframe& x, const Keyframe& y) {
            return x.time == y.time && x.value == y.value && x.inTangent == y.inTangent &&
                   x.outTangent == y.outTangent;
        });
    };
    const auto it = std::find_if(_curves.begin(), _curves.end(), same);
    if (it != _curves.end()) {
        return it->get();
    }
    if (_curves.size() >= MaxCurves) {
        return nullptr;
    }
    if (!_spareCurves.empty() && curve.Keys().size() <= SpareCurveKeys) {
        // A copy into the room the spare's keys were made with.
        *_spareCurves.back() = curve;
        _curves.push_back(std::move(_spareCurves.back()));
        _spareCurves.pop_back();
    } else {
        _curves.push_back(std::make_unique<AnimationCurve>(curve));
    }
    return _curves.back().get();
}

detail::TweenCore* TweenManager::Find(uint64_t id) const {
    if (detail::TweenCore* tween = FindIn(_tweens, id)) {
        return tween;
    }
    return FindIn(_pending, id);
}

size_t TweenManager::ActiveCount() const {
    size_t count = 0;
    for (const auto* list : {&_tweens, &_pending}) {
        for (const auto& tween : *list) {
            count += tween->IsDead() ? 0 : 1;
        }
    }
    return count;
}

void TweenManager::Update(float deltaSeconds) {
    if (_updating) {
        Log::Warning("TweenManager::Update called from inside its own update; ignored");
        return;
    }
    _updating = true;
    // Reset however this ends: a coroutine's resumption is the one call here that may throw through.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{_updating};
    ResumeAwaiters();
    // Tweens made from here on wait in _pending, so this walk sees a fixed list.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        detail::TweenCore& tween = *_tweens[i];
        try {
            Advance(tween, deltaSeconds);
        } catch (const std::exception& e) {
            Log::Error(std::string("A tween callback failed; the tween is dropped: ") + e.what());
            tween.Die(true);
        } catch (...) {
            Log::Error("A tween callback failed with an unknown exception; the tween is dropped");
            tween.Die(true);
        }
    }
    ResumeAwaiters();
    RemoveDead();
}

void TweenManager::Advance(detail::TweenCore& tween, double deltaSeconds) {
    if (tween.IsDead() || tween.IsNested()) {
        return;
    }
    if (tween.LinkBroken()) {
        tween.Die(true);
        return;
    }
    tween._time += std::max(0.0, deltaSeconds);
    if (tween._time >= tween.FullDuration() - detail::TimeTolerance) {
        tween.Finish();
    } else {
        tween.Render(tween._time, true);
    }
}

void TweenManager::ResumeAwaiters() {
    // As the scheduler does: this pass sees the waits queued before it; a resumed coroutine may destroy
    // other waits (they unlink themselves) or queue new ones (checked by the next pass).
    IntrusiveList<TweenAwaiter> pass;
    pass.SpliceBack(_awaiters);
    IntrusiveList<TweenAwaiter> kept;
    while (TweenAwaiter* awaiter = pass.PopFront()) {
        if (awaiter->_token.IsCancellationRequested()) {
            awaiter->_cancelled = true;
            awaiter->StopTween();
        } else if (awaiter->_tween.IsActive()) {
            kept.PushBack(*awaiter);
            continue;
        }
        detail::Trampoline::Resume(awaiter->_continuation);  // the tasks it ends hand on at a flat stack
    }
    kept.SpliceBack(_awaiters);
    _awaiters.SpliceBack(kept);
}

void TweenManager::RemoveDead() {
    // Moved out before any is destroyed: a destructor of something a callback captured may look tweens
    // up or make new ones (those land in _pending, as this still counts as the update).
    while (true) {
        size_t kept = 0;
        for (size_t i = 0; i < _tweens.size(); ++i) {
            if (_tweens[i]->IsDead()) {
                _dying.push_back(std::move(_tweens[i]));
            } else if (i != kept) {
                _tweens[kept++] = std::move(_tweens[i]);
            } else {
                ++kept;
            }
        }
        _tweens.resize(kept);
        for (auto& tween : _pending) {
            (tween->IsDead() ? _dying : _tweens).push_back(std::move(tween));
        }
        _pending.clear();
        if (_dying.empty()) {
            return;
        }
        _dying.clear();
    }
}

}  // namespace Engine
