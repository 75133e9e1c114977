/*
 * Keeps callbacks in one list sorted by phase and order, and walks it from front to back once per
 * frame. Outside a frame, adding and removing change the list at once. During a frame the list
 * keeps its shape: additions collect in _pending, removals only set a flag, and ApplyPending
 * settles both when the walk is over.
 */
#include "engine/core/PlayerLoop.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Engine {

PlayerLoop::PlayerLoop() {
    Time::Reset();
    AddSystem(LoopPhase::Update, TaskOrder, [this] { _scheduler.Run(PlayerLoopTiming::Update); });
    AddSystem(LoopPhase::Update, LastUpdateTaskOrder, [this] { _scheduler.Run(PlayerLoopTiming::LastUpdate); });
    AddSystem(LoopPhase::LateUpdate, TaskOrder, [this] { _scheduler.Run(PlayerLoopTiming::LateUpdate); });
    AddSystem(LoopPhase::EndOfFrame, TaskOrder, [this] { _scheduler.Run(PlayerLoopTiming::EndOfFrame); });
}

PlayerLoop::~PlayerLoop() {
    // Suspended frames may reference systems' owners; take them down first.
    _scheduler.DestroyDetached();
}

void PlayerLoop::Insert(System system) {
    // upper_bound puts a newcomer behind systems of equal phase and order, so ties run in the
    // order they were added: order 100 joining 100 and 200 lands between them.
    auto at = std::upper_bound(_systems.begin(), _systems.end(), system, [](const System& a, const System& b) {
        if (a.phase != b.phase) {
            return a.phase < b.phase;
        }
        return a.order < b.order;
    });
    _systems.insert(at, std::move(system));
}

PlayerLoop::SystemId PlayerLoop::AddSystem(LoopPhase phase, int order, std::function<void()> system) {
    const SystemId id = _nextId++;
    System s{id, phase, order, std::move(system)};
    if (_inFrame) {
        _pending.push_back(std::move(s));  // joins from the next frame on
    } else {
        Insert(std::move(s));
    }
    return id;
}

void PlayerLoop::RemoveSystem(SystemId id) {
    // A system added and removed within one frame is still here; the flag keeps ApplyPending from
    // ever inserting it.
    for (auto& s : _pending) {
        if (s.id == id) {
            s.removed = true;
        }
    }
    for (auto& s : _systems) {
        if (s.id == id) {
            s.removed = true;
            _removedDuringFrame = true;
        }
    }
    if (!_inFrame) {
        ApplyPending();
    }
}

void PlayerLoop::ApplyPending() {
    if (_removedDuringFrame) {
        std::erase_if(_systems, [](const System& s) { return s.removed; });
        _removedDuringFrame = false;
    }
    for (auto& s : _pending) {
        if (!s.removed) {
            Insert(std::move(s));
        }
    }
    _pending.clear();
}

void PlayerLoop::RunFrame(double realDeltaSeconds) {
    Time::BeginFrame(realDeltaSeconds);
    _inFrame = true;
    // Index loop: a system may add or remove systems; additions wait in _pending until the frame ends.
    for (size_t i = 0; i < _systems.size(); ++i) {
        // Set before the call, so a system that asks for CurrentPhase() sees its own phase.
        _phase = _systems[i].phase;
        if (!_systems[i].removed) {
            _systems[i].run();
        }
    }
    _inFrame = false;
    ApplyPending();
}

}  // namespace Engine
