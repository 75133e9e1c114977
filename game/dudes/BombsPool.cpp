/*
 * Only passes the config's bomb template and a name to ScenePool, adding no behaviour itself.
 */
#include "game/dudes/BombsPool.h"

#include "foundation/BombsConfig.h"

namespace CoreMechanic::Dudes {

BombsPool::BombsPool(const Configs::BombsConfig& config, Engine::Scene& scene, Engine::TemplateLibrary& templates)
    : ScenePool(scene, templates, config.BombPrefab(), "BombsPool") {}

}  // namespace CoreMechanic::Dudes
