#include "game/dudes/DudeManager.h"

#include <algorithm>
#include <utility>

#include "game/dudes/Dude.h"
#include "game/dudes/DudeSpawner.h"

namespace CoreMechanic::Dudes {

DudeManager::DudeManager(DudeSpawner& dudeSpawner) : _dudeSpawner(dudeSpawner) {}

DudeManager::~DudeManager() = default;

void DudeManager::BeginLevel(const Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                             Engine::CancellationToken ct) {
    _taskGiver = behaviour.TaskGiver;
    _spawnBehaviour = behaviour.SpawnBehaviour;
    _colors = colors;
    _ct = std::move(ct);

    _spawnBehaviour->DudeSpawned().Subscribe([this](Dude& dude) { OnDudeSpawned(dude); });
    _dudeSpawner.BeginLevel(_colors);
    _taskGiver->BeginLevel(_ct);
    _spawnBehaviour->BeginLevel(_colors, _ct);
}

void DudeManager::CompleteLevel() {
    // The spawn behaviour drops its subscribers (this manager among them) before the sweep.
    if (_spawnBehaviour != nullptr) {
        _spawnBehaviour->CompleteLevel();
    }
    _dudeSpawner.CompleteLevel();
    _dudes.clear();
}

void DudeManager::OnDudeSpawned(Dude& dude) {
    _dudes.push_back(&dude);
    dude.TaskCompleted().Subscribe([this](Dude& finished) { OnDudeFinishedTask(finished); });
    std::function<void()> previous = std::move(dude.OnHandled());
    dude.OnHandled() = [this, &dude, previous = std::move(previous)] {
        if (previous) {
            previous();
        }
        KillDude(dude);
    };
    dude.Died().Subscribe([this](Dude& exploded) { KillDude(exploded); });
    _taskGiver->GiveDefaultTask(dude);
}

void DudeManager::OnDudeFinishedTask(Dude& dude) { _taskGiver->GiveTask(dude); }

void DudeManager::KillDude(Dude& dude) {
    std::erase(_dudes, &dude);
    // Its death drops the dude's subscribers at once, so this manager hears nothing more from it.
    _dudeSpawner.KillDude(dude, _ct);
    _dudeKilled.Invoke(dude);
}

int DudeManager::GetPriority(const Dude& dude) const {
    const auto it = std::find(_dudes.begin(), _dudes.end(), &dude);
    return it != _dudes.end() ? static_cast<int>(it - _dudes.begin()) + 2 : 1;
}

}  // namespace CoreMechanic::Dudes
