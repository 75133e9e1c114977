/*
 * Hands the container's effect manager to the reference; without one, the reference keeps its own
 * fallback lookup.
 */
#include "effects/EffectConfigComponent.h"

#include "effects/EffectManager.h"
#include "engine/scene/Container.h"

namespace Corvane::Core::Effects {

void EffectConfigComponent::Inject(Engine::Container& container) {
    if (auto* manager = container.TryResolve<EffectManager>()) {
        m_effect.Construct(*manager);
    }
}

}  // namespace Corvane::Core::Effects
