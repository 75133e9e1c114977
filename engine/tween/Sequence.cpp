/*
 * Builds a timeline through a handle that wraps a plain Tween. Calls that add items pass through
 * Open, which finds the live core and turns them down once playback has begun or the sequence is
 * nested. Tweens then go through Place, which vets the child before the core takes it. Settings
 * and callbacks on the whole sequence are forwarded to the Tween and follow its rules instead.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/TweenManager.h"

namespace Engine {

namespace {
void Refuse(const char* what, const char* why) {
    Log::Warning(std::string("Sequence::") + what + ": " + why + "; ignored");
}
}  // namespace

Sequence Sequence::Create(TweenManager& manager) {
    return Sequence(manager.Add(std::make_unique<detail::SequenceCore>()));
}

// The downcast holds because a non-empty handle comes from Create, which adds a SequenceCore. A
// dead or empty handle gives nullptr without a warning.
detail::SequenceCore* Sequence::Open(const char* what) const {
    auto* core = static_cast<detail::SequenceCore*>(_tween.Resolve());
    if (core == nullptr) {
        return nullptr;
    }
    if (core->IsNested()) {
        Refuse(what, "the sequence is nested in another one");
        return nullptr;
    }
    if (core->IsLocked()) {
        Refuse(what, "the sequence has already begun");
        return nullptr;
    }
    return core;
}

Sequence& Sequence::Place(double start, Tween tween, const char* what) {
    detail::SequenceCore* sequence = Open(what);
    if (sequence == nullptr) {
        return *this;
    }
    detail::TweenCore* child = tween.Resolve();
    if (child == nullptr) {
        Refuse(what, "the tween is not alive");
    } else if (child == sequence) {
        Refuse(what, "a sequence cannot hold itself");
    } else if (child->IsNested()) {
        Refuse(what, "the tween is already in a sequence");
    } else if (child->_manager != sequence->_manager) {
        // The timeline keeps a plain pointer to a core its manager owns, so both must belong to
        // the same one.
        Refuse(what, "the tween belongs to another manager");
    } else if (child->_started || child->_time > 0.0) {
        Refuse(what, "the tween has already begun");
    } else if (child->_loops < 0) {
        Refuse(what, "an endless tween would never let the sequence go on");
    } else {
        sequence->AddTween(std::max(0.0, start), *child);
    }
    return *this;
}

Sequence& Sequence::Append(Tween tween) {
    const auto* sequence = Open("Append");
    // A child's own delay counts towards the end: after a 1 s tween with a 0.5 s delay appended at
    // 2, the next one starts at 3.5.
    return sequence != nullptr ? Place(sequence->End(), tween, "Append") : *this;
}

Sequence& Sequence::Join(Tween tween) {
    const auto* sequence = Open("Join");
    // Intervals and callbacks do not move LastStart, and on an empty sequence it is 0.
    return sequence != nullptr ? Place(sequence->LastStart(), tween, "Join") : *this;
}

Sequence& Sequence::Insert(float atTime, Tween tween) {
    return Place(atTime, tween, "Insert");
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* sequence = Open("AppendInterval")) {
        // Clamped so that the loop never becomes shorter than its items.
        sequence->Extend(std::max(0.0f, seconds));
    }
    return *this;
}

Sequence& Sequence::AppendCallback(InlineFunction<void()> callback) {
    if (auto* sequence = Open("AppendCallback")) {
        // A callback takes no time, so a tween appended next shares its start but comes after it
        // in the item order.
        sequence->AddCallback(sequence->End(), std::move(callback));
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, InlineFunction<void()> callback) {
    if (auto* sequence = Open("InsertCallback")) {
        sequence->AddCallback(std::max(0.0f, atTime), std::move(callback));
    }
    return *this;
}

Sequence& Sequence::SetDelay(float seconds) {
    _tween.SetDelay(seconds);
    return *this;
}

Sequence& Sequence::SetLoops(int loops, LoopType type) {
    _tween.SetLoops(loops, type);
    return *this;
}

Sequence& Sequence::SetLink(CancellationToken lifetime) {
    _tween.SetLink(std::move(lifetime));
    return *this;
}

Sequence& Sequence::OnComplete(InlineFunction<void()> callback) {
    _tween.OnComplete(std::move(callback));
    return *this;
}

Sequence& Sequence::OnKill(InlineFunction<void()> callback) {
    _tween.OnKill(std::move(callback));
    return *this;
}

Sequence& Sequence::OnUpdate(InlineFunction<void()> callback) {
    _tween.OnUpdate(std::move(callback));
    return *this;
}

}  // namespace Engine
