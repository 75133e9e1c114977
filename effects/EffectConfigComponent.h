#pragma once

#include "effects/EffectConfig.h"
#include "engine/scene/Component.h"

namespace Corvane::Core::Effects {

// One effect reference of its own, for templates and scenes.
class EffectConfigComponent : public Engine::Component {
public:
    EffectConfig& Effect() { return m_effect; }
    void SetEffect(EffectConfig effect) { m_effect = std::move(effect); }

    EffectPlayer* PlayEffectInPos() { return m_effect.PlayEffectInPos(); }
    EffectPlayer* PlayEffectInParent() { return m_effect.PlayEffectInParent(); }
    void StopEffect() { m_effect.StopEffect(); }
    void FadeEffect() { m_effect.FadeEffect(); }
    bool IsPlaying() const { return m_effect.IsPlaying(); }

    // Hands the reference the container's EffectManager when there is one (else it uses the fallback).
    void Inject(Engine::Container& container) override;

private:
    EffectConfig m_effect;
};

}  // namespace Corvane::Core::Effects
