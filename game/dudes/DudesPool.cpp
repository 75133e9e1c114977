#include "game/dudes/DudesPool.h"

#include "engine/scene/Instantiator.h"
#include "foundation/DudesConfig.h"

namespace CoreMechanic::Dudes {

DudesPool::DudesPool(Engine::Instantiator& instantiator, const Configs::DudesConfig& dudesConfig)
    : Tools::ScenePool<Dude>(instantiator.scene(), instantiator.library(), dudesConfig.DudePrefab(), "DudesPool"),
      _container(instantiator.container()) {}

void DudesPool::Add(int count) {
    for (int i = 0; i < count; ++i) {
        // Built inactive and injected before anything wakes: a copy is first activated by Get.
        Engine::GameObject& copy = templates().Build(Original(), scene(), &PoolTransform());
        Engine::InjectTree(copy, _container);
        Enqueue(copy);
    }
}

}  // namespace CoreMechanic::Dudes
