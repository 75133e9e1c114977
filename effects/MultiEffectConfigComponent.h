#pragma once

#include <vector>

#include "effects/EffectConfig.h"
#include "engine/scene/Component.h"

namespace Corvane::Core::Effects {

// Several effect references, played, stopped and faded together in list order.
class MultiEffectConfigComponent : public Engine::Component {
public:
    std::vector<EffectConfig>& EffectConfigs() { return m_effects; }

    // One entry per reference, in order (null for a reference with no effect).
    std::vector<EffectPlayer*> PlayEffectInPos();
    std::vector<EffectPlayer*> PlayEffectInParent();
    void StopEffect();
    void FadeEffect();
    bool IsPlaying() const;

    void Inject(Engine::Container& container) override;

private:
    std::vector<EffectConfig> m_effects;
};

}  // namespace Corvane::Core::Effects
