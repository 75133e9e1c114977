#include "game/dudes/BombManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/dudes/Bomb.h"
#include "game/dudes/WaypointExtensions.h"
#include "game/dudes/WaypointManager.h"

namespace CoreMechanic::Dudes {

BombManager::BombManager(const Configs::BombsConfig& bombsConfig, Tools::IPool<Bomb>& bombsPool,
                         Engine::Camera& mainCamera, WaypointManager& waypointManager)
    : _bombsConfig(bombsConfig), _bombsPool(bombsPool), _waypointManager(waypointManager), _camera(mainCamera) {
    _handledBlocks.push_back(std::make_unique<Handled[]>(HandledBlock));
    _bombs.reserve(static_cast<size_t>(std::max(bombsConfig.MaxBombs(), 0)));
}

BombManager::~BombManager() {
    // The emission loop must not wake into a manager that is gone.
    if (_cts) {
        _cts->Cancel();
    }
}

void BombManager::BeginLevel(Engine::CancellationToken ct) {
    // A source dropped uncancelled would cut its loop off from the level token: it would never end.
    // The source object is kept from level to level (taking up the new source's state), not made anew.
    if (_cts) {
        _cts->Cancel();
        *_cts = Engine::CancellationTokenSource::CreateLinkedTokenSource(ct);
    } else {
        _cts.emplace(Engine::CancellationTokenSource::CreateLinkedTokenSource(ct));
    }
    EmitBombs(_cts->Token()).Forget();
}

void BombManager::CompleteLevel() {
    // Ends the emission and every roll at their next wait; the source stays, cancelled, until the next level.
    if (_cts) {
        _cts->Cancel();
    }
    for (Bomb* bomb : _bombs) {
        bomb->Hide([this, bomb] { _bombsPool.Return(bomb); });
    }
    _bombs.clear();
}

Engine::Task<> BombManager::EmitBombs(Engine::CancellationToken ct) {
    // One handler for every bomb of this run: an arrival sends the bomb on to its next target.
    const auto onReached = [this, ct](Bomb& reached) { MoveToNextPoint(reached, ct); };
    while (!ct.IsCancellationRequested()) {
        const glm::vec2 delay = _bombsConfig.BombDelay();
        co_await Delay(Engine::Random::Range(delay.x, delay.y), ct);
        if (static_cast<int>(_bombs.size()) >= _bombsConfig.MaxBombs()) {
            continue;
        }
        Bomb* bomb = _bombsPool.Get();
        const glm::vec3 spawn = GetSpawnPosition();
        if (bomb->agent != nullptr) {
            bomb->agent->Warp(spawn);  // also drops the path and speed of the bomb's previous life
        } else {
            bomb->transform().SetPosition(spawn);
        }
        bomb->WaypointReached().Subscribe(onReached);
        std::function<void()>& onHandled = bomb->OnHandled();
        if (onHandled.target<RunHandled>() == nullptr) {
            Handled& handled = HandledOf(*bomb);
            handled.before = std::move(onHandled);
            onHandled = RunHandled{&handled};
        } else {
            // Ours already (taken again without a reset): the record is in use, so chain as a closure.
            onHandled = [this, bomb, before = std::move(onHandled)] {
                before();
                OnBombHandled(*bomb);
            };
        }
        MoveToNextPoint(*bomb, ct);
        _bombs.push_back(bomb);
    }
}

void BombManager::RunHandled::operator()() const {
    if (handled->before) {
        handled->before();
    }
    handled->manager->OnBombHandled(*handled->bomb);
}

BombManager::Handled& BombManager::HandledOf(Bomb& bomb) {
    for (size_t i = 0; i < _handledCount; ++i) {
        Handled& handled = _handledBlocks[i / HandledBlock][i % HandledBlock];
        if (handled.bomb == &bomb) {
            return handled;
        }
    }
    if (_handledCount == _handledBlocks.size() * HandledBlock) {
        _handledBlocks.push_back(std::make_unique<Handled[]>(HandledBlock));
    }
    Handled& handled = _handledBlocks[_handledCount / HandledBlock][_handledCount % HandledBlock];
    ++_handledCount;
    handled = {this, &bomb, {}};
    return handled;
}

void BombManager::MoveToNextPoint(Bomb& bomb, Engine::CancellationToken ct) {
    const Waypoint waypoint = _waypointManager.GetRandomWaypoint();
    bomb.MoveToPoint(WaypointExtensions::PositionInsideWaypoint(waypoint), std::move(ct));
}

void BombManager::OnBombHandled(Bomb& bomb) {
    std::erase(_bombs, &bomb);
    bomb.Kill([this, &bomb] { _bombsPool.Return(&bomb); });
}

glm::vec3 BombManager::GetSpawnPosition() const {
    const float y = Engine::Random::Range(0.35f, 0.8f);
    // Just beyond the left or the right edge of the view, evenly.
    const float x = Engine::Random::Value() <= 0.5f ? -0.05f : 1.05f;
    return ViewportToSpawnPosition(glm::vec2(x, y));
}

glm::vec3 BombManager::ViewportToSpawnPosition(glm::vec2 spawnViewport) const {
    const Engine::Ray ray = _camera.ViewportPointToRay(glm::vec3(spawnViewport, 0.0f));
    Engine::RaycastHit hit;
    if (Engine::Physics::Raycast(ray, hit, Engine::Physics::Infinity, Engine::Physics::DefaultRaycastLayers)) {
        return glm::vec3(hit.point.x, 0.0f, hit.point.z);
    }
    return glm::vec3(0.0f);
}

Engine::Task<> BombManager::Delay(float time, Engine::CancellationToken ct) {
    co_await Engine::Delay(time, std::move(ct));
}

}  // namespace CoreMechanic::Dudes
