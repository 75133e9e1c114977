#pragma once

#include "foundation/ScenePool.h"
#include "game/dudes/Bomb.h"

namespace Configs {
class BombsConfig;
}

namespace CoreMechanic::Dudes {

// The scene's bombs: plain copies of the config's bomb template (nothing is injected), kept under
// "BombsPool".
class BombsPool final : public Tools::ScenePool<Bomb> {
public:
    BombsPool(const Configs::BombsConfig& config, Engine::Scene& scene, Engine::TemplateLibrary& templates);
};

}  // namespace CoreMechanic::Dudes
