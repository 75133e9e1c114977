#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Scheduler.h"

namespace Engine {

// The phases of one frame, in the order they run.
enum class LoopPhase {
    Input,       // platform events become Input
    Update,      // components' Start and Update, then Update- and LastUpdate-timed tasks
    Tweens,      // tweens advance with scaled time
    Navigation,  // agents move
    LateUpdate,  // components' LateUpdate, then LateUpdate-timed tasks
    Particles,   // particles simulate, collisions call back
    Render,
    EndOfFrame,  // tasks waiting for the end of the frame
    Cleanup,     // objects destroyed this frame go; the store commits
};
inline constexpr int LoopPhaseCount = 9;

// Drives one frame at a time; a platform driver (window, headless, browser callback) calls RunFrame.
// Systems plug into phases with an order (lower first). The tasks' own passes sit at order 100 (Update
// timing), 200 (LastUpdate) in Update, 100 in LateUpdate and 100 in EndOfFrame.
class PlayerLoop {
public:
    PlayerLoop();
    ~PlayerLoop();
    PlayerLoop(const PlayerLoop&) = delete;
    PlayerLoop& operator=(const PlayerLoop&) = delete;

    using SystemId = uint64_t;
    SystemId AddSystem(LoopPhase phase, int order, std::function<void()> system);
    void RemoveSystem(SystemId id);

    // One frame: advance Time by `realDeltaSeconds` of real time, then run every phase in order.
    void RunFrame(double realDeltaSeconds);

    Scheduler& Tasks() { return _scheduler; }
    LoopPhase CurrentPhase() const { return _phase; }
    bool InFrame() const { return _inFrame; }

    static constexpr int TaskOrder = 100;
    static constexpr int LastUpdateTaskOrder = 200;

private:
    struct System {
        SystemId id;
        LoopPhase phase;
        int order;
        std::function<void()> run;
        bool removed = false;  // kept until the frame ends: it may be the system that is running
    };
    void Insert(System system);
    void ApplyPending();

    Scheduler _scheduler;
    std::vector<System> _systems;  // sorted by phase, then order, then age
    std::vector<System> _pending;  // added during a frame
    SystemId _nextId = 1;
    bool _inFrame = false;
    bool _removedDuringFrame = false;
    LoopPhase _phase = LoopPhase::Input;
};

}  // namespace Engine
