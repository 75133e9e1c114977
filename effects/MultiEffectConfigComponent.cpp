/*
 * Passes group calls on to a list of effect references, front to back, and keeps no playing state
 * of its own. Inject gives the effect manager to the references listed at that moment; one added
 * later gets none from here.
 */
#include "effects/MultiEffectConfigComponent.h"

#include <algorithm>

#include "effects/EffectManager.h"
#include "engine/scene/Container.h"

namespace Corvane::Core::Effects {

// Null results are pushed too, so entry i of the result belongs to reference i.
std::vector<EffectPlayer*> MultiEffectConfigComponent::PlayEffectInPos() {
    std::vector<EffectPlayer*> players;
    players.reserve(m_effects.size());
    for (EffectConfig& effect : m_effects) {
        players.push_back(effect.PlayEffectInPos());
    }
    return players;
}

std::vector<EffectPlayer*> MultiEffectConfigComponent::PlayEffectInParent() {
    std::vector<EffectPlayer*> players;
    players.reserve(m_effects.size());
    for (EffectConfig& effect : m_effects) {
        players.push_back(effect.PlayEffectInParent());
    }
    return players;
}

void MultiEffectConfigComponent::StopEffect() {
    for (EffectConfig& effect : m_effects) {
        effect.StopEffect();
    }
}

void MultiEffectConfigComponent::FadeEffect() {
    for (EffectConfig& effect : m_effects) {
        effect.FadeEffect();
    }
}

// One playing reference is enough; an empty list gives false.
bool MultiEffectConfigComponent::IsPlaying() const {
    return std::any_of(m_effects.begin(), m_effects.end(), [](const EffectConfig& e) { return e.IsPlaying(); });
}

// Without a registered manager the references stay as they were.
void MultiEffectConfigComponent::Inject(Engine::Container& container) {
    if (auto* manager = container.TryResolve<EffectManager>()) {
        for (EffectConfig& effect : m_effects) {
            effect.Construct(*manager);
        }
    }
}

}  // namespace Corvane::Core::Effects
