#pragma once

#include <optional>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "foundation/BombsConfig.h"
#include "foundation/IPool.h"
#include "game/dudes/IBombManager.h"

namespace Engine {
class Camera;
}

namespace CoreMechanic::Dudes {

class Bomb;
class WaypointManager;

// Sends bombs rolling in from the sides of the view, one every BombDelay seconds while fewer than MaxBombs
// roll, each from waypoint to waypoint. A tapped bomb explodes and goes back to the pool; at the end of a
// level every bomb shrinks away. One per game scene.
class BombManager final : public IBombManager {
public:
    BombManager(const Configs::BombsConfig& bombsConfig, Tools::IPool<Bomb>& bombsPool, Engine::Camera& mainCamera,
                WaypointManager& waypointManager);
    ~BombManager() override;
    BombManager(const BombManager&) = delete;
    BombManager& operator=(const BombManager&) = delete;

    // Starts emitting under a source linked to the level token.
    void BeginLevel(Engine::CancellationToken ct) override;
    // Ends the emission and every roll, and hides the bombs; a second call finds nothing to hide.
    void CompleteLevel() override;

    // The bombs rolling in the level, in emission order.
    const std::vector<Bomb*>& Bombs() const { return _bombs; }

private:
    Engine::Task<> EmitBombs(Engine::CancellationToken ct);
    void MoveToNextPoint(Bomb& bomb, Engine::CancellationToken ct);
    void OnBombHandled(Bomb& bomb);
    glm::vec3 GetSpawnPosition() const;
    glm::vec3 ViewportToSpawnPosition(glm::vec2 spawnViewport) const;
    static Engine::Task<> Delay(float time, Engine::CancellationToken ct);

    // What a bomb's tap handler needs, kept here (one per bomb, reused at each of its rolls) so that the
    // handler itself is a pointer: small enough for std::function to hold without the heap.
    struct Handled {
        BombManager* manager = nullptr;
        Bomb* bomb = nullptr;
        std::function<void()> before;
    };
    struct RunHandled {
        Handled* handled;
        void operator()() const;
    };
    Handled& HandledOf(Bomb& bomb);

    const Configs::BombsConfig& _bombsConfig;
    Tools::IPool<Bomb>& _bombsPool;
    WaypointManager& _waypointManager;
    std::vector<Bomb*> _bombs;
    // In blocks of HandledBlock made at once (the first with the manager), so that a record for the next
    // copy of the pool is there when it first comes; a record never moves.
    static constexpr size_t HandledBlock = 16;
    std::vector<std::unique_ptr<Handled[]>> _handledBlocks;
    size_t _handledCount = 0;
    Engine::Camera& _camera;
    std::optional<Engine::CancellationTokenSource> _cts;  // in place: its first level takes no heap
};

}  // namespace CoreMechanic::Dudes
