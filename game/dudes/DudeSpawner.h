#pragma once

#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/math/Color.h"
#include "foundation/IPool.h"

namespace Configs {
class DudesConfig;
}

namespace Engine {
class Camera;
}

namespace CoreMechanic::Dudes {

class Dude;

// Makes dudes appear and go. Each new dude comes from the pool, gets its colour from the level's palette
// (each colour once, in palette order, then from a weight table in which the colour just handed out loses
// weight) and is placed on the ground just outside the left or right edge of the view. One per game scene,
// reused from level to level.
class DudeSpawner {
public:
    DudeSpawner(Tools::IPool<Dude>& dudesPool, const Configs::DudesConfig& dudesConfig, Engine::Camera& mainCamera);
    DudeSpawner(const DudeSpawner&) = delete;
    DudeSpawner& operator=(const DudeSpawner&) = delete;

    // Room for levels of up to `colors` palette colours, taken while setting up.
    void Reserve(std::size_t colors);
    // Copies the palette and starts its colour queue, weight table and side chance afresh.
    void BeginLevel(const std::vector<Engine::Color>& colors);
    // Every dude still out dies at once, with its death effect, and goes back to the pool.
    void CompleteLevel();

    Dude& SpawnDude();
    // The animated death under the level's token; the dude returns to the pool when it is over.
    void KillDude(Dude& dude, Engine::CancellationToken ct);
    // Drops the first palette colour exactly equal to `blobColor` (no tolerance), then starts afresh.
    void SkipDudeColor(const Engine::Color& blobColor);

    // The dudes handed out and not yet killed, in spawn order.
    const std::vector<Dude*>& Dudes() const { return _dudes; }
    // One cumulative upper bound per palette colour, in palette order.
    const std::vector<float>& ColorPercents() const { return _colorPercents; }
    // The chance that the next dude enters from the left.
    float LeftSideChance() const { return _leftSideChance; }

private:
    void ResetLevel();
    void ReserveDudes(std::size_t colors);
    glm::vec3 GetSpawnPosition();
    glm::vec3 ViewportToSpawnPosition(glm::vec2 spawnViewport) const;
    void KillDude(Dude& dude);
    Engine::Color GetColorQueue();
    Engine::Color GetColorRandom();
    void SetColorUndesirable(const Engine::Color& color);

    Tools::IPool<Dude>& _dudesPool;
    const Configs::DudesConfig& _dudesConfig;
    Engine::Camera& _camera;
    std::vector<Dude*> _dudes;
    std::vector<Engine::Color> _defaultColors;
    std::vector<float> _colorPercents;
    // The palette colours still to hand out in order: _colorsQueue[_queueHead] on (kept, not shrunk, so
    // that a level start refills it in place).
    std::vector<Engine::Color> _colorsQueue;
    std::size_t _queueHead = 0;
    float _leftSideChance = 0.5f;
    Engine::Color (DudeSpawner::*_getColor)() = &DudeSpawner::GetColorQueue;
};

}  // namespace CoreMechanic::Dudes
