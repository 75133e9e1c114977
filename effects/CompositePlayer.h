#pragma once

#include <vector>

#include "effects/EffectPlayer.h"

namespace Corvane::Core::Effects {

// An effect made of other effects: plays, stops and fades each listed player with itself.
class CompositePlayer : public EffectPlayer {
public:
    std::vector<EffectPlayer*>& Players() { return m_effects; }
    const std::vector<EffectPlayer*>& Players() const { return m_effects; }
    // Lists every other player on the object and below it (what a builder calls once the tree is made).
    void CollectPlayers();

    bool IsPlaying() const override;
    bool IsLooping() const override;
    void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) override;
    void Stop() override;
    void Fade() override;

protected:
    Engine::Task<> FadeRoutine(Engine::CancellationToken ct) override;

private:
    std::vector<EffectPlayer*> m_effects;
};

}  // namespace Corvane::Core::Effects
