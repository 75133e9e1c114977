#pragma once

#include "foundation/ScenePool.h"
#include "game/dudes/Dude.h"

namespace Configs {
class DudesConfig;
}

namespace Engine {
class Container;
class Instantiator;
}  // namespace Engine

namespace CoreMechanic::Dudes {

// The pool the spawner takes dude copies from. Copies are made through the scene's container, so that
// their components get their services (the footsteps' effect manager, the dude's effects); they are never
// destroyed.
class DudesPool : public Tools::ScenePool<Dude> {
public:
    DudesPool(Engine::Instantiator& instantiator, const Configs::DudesConfig& dudesConfig);

    void Add(int count) override;

private:
    Engine::Container& _container;
};

}  // namespace CoreMechanic::Dudes
