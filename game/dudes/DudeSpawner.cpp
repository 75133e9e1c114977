#include "game/dudes/DudeSpawner.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "foundation/DudesConfig.h"
#include "foundation/Utils.h"
#include "game/dudes/Dude.h"

// The weight table must come out the same on every device: no fused multiply-adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace CoreMechanic::Dudes {

namespace {

// Viewport heights a dude may enter at, and the x just beyond each edge.
constexpr float MinSpawnHeight = 0.35f;
constexpr float MaxSpawnHeight = 0.8f;
constexpr float LeftEdge = -0.05f;
constexpr float RightEdge = 1.05f;
// After an entry the next one favours the other side.
constexpr float LeftChanceAfterLeft = 0.25f;
constexpr float LeftChanceAfterRight = 0.75f;

}  // namespace

DudeSpawner::DudeSpawner(Tools::IPool<Dude>& dudesPool, const Configs::DudesConfig& dudesConfig,
                         Engine::Camera& mainCamera)
    : _dudesPool(dudesPool), _dudesConfig(dudesConfig), _camera(mainCamera) {
    ReserveDudes(0);
}

void DudeSpawner::ReserveDudes(std::size_t colors) {
    // A level starts with one dude per palette colour; the later ones top the crowd up to the setting. The
    // first level's top-ups count the dudes out but not the spawns under way, so a quick run of deaths
    // puts more out at once than that: room for twice as many, as the dudes' pool holds.
    _dudes.reserve(2 * std::max(colors, static_cast<size_t>(std::max(_dudesConfig.MaxDudes(), 0))));
}

void DudeSpawner::Reserve(std::size_t colors) {
    ReserveDudes(colors);
    _defaultColors.reserve(colors);
    _colorsQueue.reserve(colors);
    _colorPercents.reserve(colors);
}

void DudeSpawner::BeginLevel(const std::vector<Engine::Color>& colors) {
    // Grows only for a setting raised during play.
    ReserveDudes(colors.size());
    _defaultColors.assign(colors.begin(), colors.end());
    ResetLevel();
}

void DudeSpawner::CompleteLevel() {
    for (Dude* dude : _dudes) {
        KillDude(*dude);
    }
    _dudes.clear();
}

Dude& DudeSpawner::SpawnDude() {
    const glm::vec3 position = GetSpawnPosition();
    Dude& dude = *_dudesPool.Get();
    const Engine::Color color = (this->*_getColor)();
    SetColorUndesirable(color);
    dude.SetColor(color);
    dude.transform().SetPosition(position);
    _dudes.push_back(&dude);
    return dude;
}

void DudeSpawner::KillDude(Dude& dude, Engine::CancellationToken ct) {
    std::erase(_dudes, &dude);
    dude.Kill([this](Dude& dead) { _dudesPool.Return(&dead); }, ct).Forget();
}

void DudeSpawner::KillDude(Dude& dude) {
    dude.Kill([this](Dude& dead) { _dudesPool.Return(&dead); });
}

void DudeSpawner::SkipDudeColor(const Engine::Color& blobColor) {
    if (const auto it = std::find(_defaultColors.begin(), _defaultColors.end(), blobColor);
        it != _defaultColors.end()) {
        _defaultColors.erase(it);
    }
    ResetLevel();
}

void DudeSpawner::ResetLevel() {
    _leftSideChance = 0.5f;
    _getColor = &DudeSpawner::GetColorQueue;
    _colorsQueue.assign(_defaultColors.begin(), _defaultColors.end());
    _queueHead = 0;

    _colorPercents.clear();
    const int count = static_cast<int>(_defaultColors.size());
    if (count > 0) {
        const float share = 1.0f / static_cast<float>(count);
        for (int i = 1; i <= count; ++i) {
            _colorPercents.push_back(share * static_cast<float>(i));
        }
    }
}

glm::vec3 DudeSpawner::GetSpawnPosition() {
    const float y = Engine::Random::Range(MinSpawnHeight, MaxSpawnHeight);
    const float r = Engine::Random::Value();
    float x;
    if (r <= _leftSideChance) {
        x = LeftEdge;
        _leftSideChance = LeftChanceAfterLeft;
    } else {
        x = RightEdge;
        _leftSideChance = LeftChanceAfterRight;
    }
    return ViewportToSpawnPosition({x, y});
}

glm::vec3 DudeSpawner::ViewportToSpawnPosition(glm::vec2 spawnViewport) const {
    const Engine::Ray ray = _camera.ViewportPointToRay(glm::vec3(spawnViewport, 0.0f));
    Engine::RaycastHit hit;
    if (Engine::Physics::Raycast(ray, hit)) {
        return {hit.point.x, 0.0f, hit.point.z};
    }
    return glm::vec3(0.0f);
}

Engine::Color DudeSpawner::GetColorQueue() {
    if (_queueHead < _colorsQueue.size()) {
        return _colorsQueue[_queueHead++];
    }
    _getColor = &DudeSpawner::GetColorRandom;
    return GetColorRandom();
}

Engine::Color DudeSpawner::GetColorRandom() {
    const float r = Engine::Random::Value();
    for (size_t i = 0; i < _colorPercents.size(); ++i) {
        if (r <= _colorPercents[i]) {
            return _defaultColors[i];
        }
    }
    // Only an empty palette, or a last bound that rounding left just below r.
    return Tools::Utils::GetRandom(_defaultColors);
}

// Shrinks the share of colour k and spreads the rest evenly over the others, with the same cases and float
// arithmetic as the waypoint table (the first entry keeps the complementary share and lays the other
// bounds out from 0).
void DudeSpawner::SetColorUndesirable(const Engine::Color& color) {
    const auto it = std::find_if(_defaultColors.begin(), _defaultColors.end(),
                                 [&](const Engine::Color& c) { return Tools::Utils::Compare(c, color); });
    if (it == _defaultColors.end()) {
        return;
    }
    const int k = static_cast<int>(it - _defaultColors.begin());
    Tools::Utils::MakeUndesirable(_colorPercents, k, _dudesConfig.ColorPercentModifier());
}

}  // namespace CoreMechanic::Dudes
