#include "game/dudes/DudeManager.h"

#include <algorithm>
#include <utility>

#include "game/dudes/Dude.h"
#include "game/dudes/DudeSpawner.h"

namespace CoreMechanic::Dudes {

DudeManager::DudeManager(DudeSpawner& dudeSpawner) : _dudeSpawner(dudeSpawner) {
    _handledBlocks.push_back(std::make_unique<Handled[]>(HandledBlock));
    _dudes.reserve(HandledBlock);
}

DudeManager::~DudeManager() = default;

void DudeManager::BeginLevel(const Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                             Engine::CancellationToken ct) {
    _taskGiver = behaviour.TaskGiver;
    _spawnBehaviour = behaviour.SpawnBehaviour;
    _ct = std::move(ct);
    _celebrating = false;

    _spawnBehaviour->DudeSpawned().Subscribe([this](Dude& dude) { OnDudeSpawned(dude); });
    _dudeSpawner.BeginLevel(colors);
    _taskGiver->BeginLevel(_ct);
    _spawnBehaviour->BeginLevel(colors, _ct);
}

void DudeManager::CompleteLevel() {
    // The spawn behaviour drops its subscribers (this manager among them) before the sweep.
    if (_spawnBehaviour != nullptr) {
        _spawnBehaviour->CompleteLevel();
    }
    _dudeSpawner.CompleteLevel();
    _dudes.clear();
    _celebrating = false;
}

void DudeManager::Celebrate(const CelebrationTask& taskFor) {
    if (_celebrating) {
        return;
    }
    _celebrating = true;
    // Nobody new walks in over the finished picture (the spawn behaviour drops this manager too).
    if (_spawnBehaviour != nullptr) {
        _spawnBehaviour->CompleteLevel();
    }
    // By index: a task that ends at once raises nothing here, but a dude may still leave the list meanwhile.
    for (size_t i = 0; i < _dudes.size(); ++i) {
        Dude& dude = *_dudes[i];
        dude.Execute(taskFor(dude, GetPriority(dude)), _ct).Forget();
    }
}

void DudeManager::OnDudeSpawned(Dude& dude) {
    _dudes.push_back(&dude);
    dude.TaskCompleted().Subscribe([this](Dude& finished) { OnDudeFinishedTask(finished); });
    std::function<void()> previous = std::move(dude.OnHandled());
    if (previous.target<RunHandled>() == nullptr) {
        Handled& handled = HandledOf(dude);
        handled.previous = std::move(previous);
        dude.OnHandled() = RunHandled{&handled};
    } else {
        // Ours already (spawned again without a reset): the record is in use, so chain as a closure.
        dude.OnHandled() = [this, &dude, previous = std::move(previous)] {
            previous();
            KillDude(dude);
        };
    }
    dude.Died().Subscribe([this](Dude& exploded) { KillDude(exploded); });
    _taskGiver->GiveDefaultTask(dude);
}

void DudeManager::RunHandled::operator()() const {
    if (handled->previous) {
        handled->previous();
    }
    handled->manager->KillDude(*handled->dude);
}

DudeManager::Handled& DudeManager::HandledOf(Dude& dude) {
    for (size_t i = 0; i < _handledCount; ++i) {
        Handled& handled = _handledBlocks[i / HandledBlock][i % HandledBlock];
        if (handled.dude == &dude) {
            return handled;
        }
    }
    if (_handledCount == _handledBlocks.size() * HandledBlock) {
        _handledBlocks.push_back(std::make_unique<Handled[]>(HandledBlock));
    }
    Handled& handled = _handledBlocks[_handledCount / HandledBlock][_handledCount % HandledBlock];
    ++_handledCount;
    handled = {this, &dude, {}};
    return handled;
}

void DudeManager::OnDudeFinishedTask(Dude& dude) {
    if (_celebrating) {
        return;  // it stays where its celebration left it
    }
    _taskGiver->GiveTask(dude);
}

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
