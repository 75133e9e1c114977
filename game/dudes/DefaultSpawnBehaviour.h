#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "game/dudes/ISpawnBehaviour.h"

namespace Configs {
class DudesConfig;
}

namespace CoreMechanic::Dudes {
class DudeManager;
class DudeSpawner;
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Dudes::Behaviours {

// A level starts with one dude per palette colour; after that each death tops the level up to MaxDudes,
// counting the spawns under way. Every spawn waits its own random delay, and ends with the level's token
// or when the level completes, whichever comes first.
class DefaultSpawnBehaviour : public ISpawnBehaviour {
public:
    DefaultSpawnBehaviour(const Configs::DudesConfig& config, DudeManager& dudeManager, DudeSpawner& spawner);
    ~DefaultSpawnBehaviour() override;
    DefaultSpawnBehaviour(const DefaultSpawnBehaviour&) = delete;
    DefaultSpawnBehaviour& operator=(const DefaultSpawnBehaviour&) = delete;

    Engine::Event<Dude&>& DudeSpawned() override { return _dudeSpawned; }
    void BeginLevel(const std::vector<Engine::Color>& colors, Engine::CancellationToken ct) override;
    void CompleteLevel() override;

    // Spawns started whose delay has not run out yet.
    int PendingSpawns() const { return _pendingSpawns; }

protected:
    // Called after each death; `delay` is a (min, max) interval of seconds.
    virtual void Spawn(glm::vec2 delay);
    // Waits a delay drawn from `delay`, then spawns one dude and raises DudeSpawned. Started, not awaited.
    Engine::Task<> InstantiateDudeAsync(glm::vec2 delay, Engine::CancellationToken ct);

    DudeManager& dudeManager() const { return _dudeManager; }
    // The level's token, also cancelled by CompleteLevel.
    const Engine::CancellationToken& ct() const { return _ct; }

private:
    void SpawnCount(glm::vec2 delay, int count);
    void OnDudeKilled(Dude& dude);
    void StopListening();

    Engine::Event<Dude&> _dudeSpawned;
    DudeManager& _dudeManager;
    Engine::CancellationToken _ct;
    const Configs::DudesConfig& _config;
    DudeSpawner& _spawner;
    int32_t _pendingSpawns = 0;
    Engine::Event<Dude&>::Id _killedSubscription = 0;
    // Linked to the level's token; cancelled when the level completes, because a restart cancels the
    // level's token only after washing the canvas, and a spawn in between would leave a dude nobody drives.
    Engine::CancellationTokenSource _levelSpawns;
};

}  // namespace CoreMechanic::Dudes::Behaviours
