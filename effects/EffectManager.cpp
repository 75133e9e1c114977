/*
 * Plays an effect by name: the registry picks or builds a copy, the copy is placed and started,
 * and only then is it recorded as active.
 */
#include "effects/EffectManager.h"

#include "effects/EffectPlayer.h"
#include "effects/Effects.h"

namespace Corvane::Core::Effects {

void EffectManager::Init() { m_effects.CreateStaticEffects(); }

EffectPlayer* EffectManager::PlayEffect(const std::string& name, Engine::Transform* parent, glm::vec3 position,
                                        glm::quat rotation) {
    std::vector<EffectPlayer*>* effects = nullptr;
    EffectPlayer* player = m_effects.GetEffectFromPool(name, effects);
    if (player == nullptr) {
        return nullptr;
    }
    player->Play(parent, position, rotation);
    // A non-null player always comes with its pool's list, so the dereference holds.
    m_effects.AddToPlay(*effects, *player);
    return player;
}

void EffectManager::StopAllActiveEffects() { m_effects.StopActiveEffects(); }

}  // namespace Corvane::Core::Effects
