#include "game/dudes/DudesPool.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/Cancellation.h"

#include "engine/scene/Instantiator.h"
#include "foundation/DudesConfig.h"

namespace CoreMechanic::Dudes {

DudesPool::DudesPool(Engine::Instantiator& instantiator, const Configs::DudesConfig& dudesConfig)
    : Tools::ScenePool<Dude>(instantiator.scene(), instantiator.library(), dudesConfig.DudePrefab(), "DudesPool"),
      _container(instantiator.container()) {}

namespace {
// What one dude may hold at once, generously: its objects' destroy tokens, its turn's linked sources, its
// task's and animators'; and the registrations its turn links to the level's tokens.
constexpr size_t SourcesPerDude = 16;
constexpr size_t ListsPerDude = 4;
constexpr size_t RegistrationsPerList = 8;
constexpr size_t LevelLists = 2;
}  // namespace

void DudesPool::Add(int count) {
    const auto copies = static_cast<size_t>(std::max(count, 0));
    Engine::ReserveCancellation(SourcesPerDude * copies, ListsPerDude * copies, RegistrationsPerList);
    Engine::ReserveCancellation(0, LevelLists, 4 * copies);
    for (int i = 0; i < count; ++i) {
        // Built inactive and injected before anything wakes: a copy is first activated by Get.
        Engine::GameObject& copy = templates().Build(Original(), scene(), &PoolTransform());
        Engine::InjectTree(copy, _container);
        Enqueue(copy);
    }
}

}  // namespace CoreMechanic::Dudes
