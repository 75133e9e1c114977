#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "game/dudes/Behaviour.h"
#include "game/dudes/IDudeManager.h"
#include "game/dudes/IDudeTask.h"

namespace CoreMechanic::Dudes {

class Dude;
class DudeSpawner;

// The live dudes of the running level. It hands each new dude to the level's task giver, asks for the
// next task whenever one ends, removes a dude that was tapped or exploded, and ranks the live dudes for
// the agents' obstacle avoidance.
class DudeManager : public IDudeManager {
public:
    explicit DudeManager(DudeSpawner& dudeSpawner);
    ~DudeManager() override;
    DudeManager(const DudeManager&) = delete;
    DudeManager& operator=(const DudeManager&) = delete;

    // Raised after a dude left the live list and its death began.
    Engine::Event<Dude&>& DudeKilled() { return _dudeKilled; }
    // In the order they appeared.
    const std::vector<Dude*>& Dudes() const { return _dudes; }

    void BeginLevel(const Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                    Engine::CancellationToken ct) override;
    void CompleteLevel() override;

    // A finished painting: no more dudes come, and each live dude runs the task `taskFor` makes for it
    // (given the dude and its avoidance priority), after which it is given nothing more this level.
    using CelebrationTask = std::function<std::unique_ptr<IDudeTask>(Dude&, int priority)>;
    void Celebrate(const CelebrationTask& taskFor);
    bool Celebrating() const { return _celebrating; }

    void KillDude(Dude& dude);
    // 2 for the dude that appeared first among the living, 3 for the next, ...; 1 for a dude not live.
    int GetPriority(const Dude& dude) const;

private:
    void OnDudeSpawned(Dude& dude);
    void OnDudeFinishedTask(Dude& dude);

    // What a dude's tap handler needs, kept here (one per dude, reused at each of its lives) so that the
    // handler itself is a pointer: small enough for std::function to hold without the heap.
    struct Handled {
        DudeManager* manager = nullptr;
        Dude* dude = nullptr;
        std::function<void()> previous;
    };
    struct RunHandled {
        Handled* handled;
        void operator()() const;
    };
    Handled& HandledOf(Dude& dude);

    Engine::Event<Dude&> _dudeKilled;
    DudeSpawner& _dudeSpawner;
    std::vector<Dude*> _dudes;
    // In blocks of HandledBlock made at once (the first with the manager), so that a record for the next
    // copy of the pool is there when it first comes; a record never moves.
    static constexpr size_t HandledBlock = 16;
    std::vector<std::unique_ptr<Handled[]>> _handledBlocks;
    size_t _handledCount = 0;
    Behaviours::ITaskGiver* _taskGiver = nullptr;
    Engine::CancellationToken _ct;
    Behaviours::ISpawnBehaviour* _spawnBehaviour = nullptr;
    bool _celebrating = false;
};

}  // namespace CoreMechanic::Dudes
