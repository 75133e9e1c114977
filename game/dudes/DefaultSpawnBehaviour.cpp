#include "game/dudes/DefaultSpawnBehaviour.h"

#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/DudeSpawner.h"

namespace CoreMechanic::Dudes::Behaviours {

DefaultSpawnBehaviour::DefaultSpawnBehaviour(const Configs::DudesConfig& config, DudeManager& dudeManager,
                                             DudeSpawner& spawner)
    : _dudeManager(dudeManager), _config(config), _spawner(spawner) {}

DefaultSpawnBehaviour::~DefaultSpawnBehaviour() { StopListening(); }

void DefaultSpawnBehaviour::BeginLevel(const std::vector<Engine::Color>& colors, Engine::CancellationToken ct) {
    StopListening();
    _killedSubscription = _dudeManager.DudeKilled().Subscribe([this](Dude& dude) { OnDudeKilled(dude); });
    _levelSpawns.Cancel();  // a level that was never completed takes its spawns with it
    _levelSpawns = Engine::CancellationTokenSource::CreateLinkedTokenSource(ct);
    _ct = _levelSpawns.Token();
    _pendingSpawns = 0;
    // The first dudes come quicker than the replacements.
    const glm::vec2 delay = _config.DudeDelay();
    SpawnCount({delay.x * 0.5f, delay.y * 0.5f}, static_cast<int>(colors.size()));
}

void DefaultSpawnBehaviour::CompleteLevel() {
    _dudeSpawned.Clear();
    StopListening();
    // Spawns still waiting end at their next check, with no dude made.
    _levelSpawns.Cancel();
}

void DefaultSpawnBehaviour::Spawn(glm::vec2 delay) {
    SpawnCount(delay, _config.MaxDudes() - _pendingSpawns - static_cast<int>(_dudeManager.Dudes().size()));
}

void DefaultSpawnBehaviour::SpawnCount(glm::vec2 delay, int count) {
    for (int i = 0; i < count; ++i) {
        InstantiateDudeAsync(delay, _ct).Forget();
    }
}

Engine::Task<> DefaultSpawnBehaviour::InstantiateDudeAsync(glm::vec2 delay, Engine::CancellationToken ct) {
    ++_pendingSpawns;
    // A cancelled wait ends the spawn here, its count still raised; the next level start resets it.
    co_await Engine::Delay(Engine::Random::Range(delay.x, delay.y), ct);
    Dude& dude = _spawner.SpawnDude();
    --_pendingSpawns;
    _dudeSpawned.Invoke(dude);
}

void DefaultSpawnBehaviour::OnDudeKilled(Dude&) { Spawn(_config.DudeDelay()); }

void DefaultSpawnBehaviour::StopListening() {
    if (_killedSubscription != 0) {
        _dudeManager.DudeKilled().Unsubscribe(_killedSubscription);
        _killedSubscription = 0;
    }
}

}  // namespace CoreMechanic::Dudes::Behaviours
