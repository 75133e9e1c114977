#pragma once

#include <vector>

#include "effects/EffectPlayer.h"

namespace Engine {
class ParticleSystem;
}

namespace Corvane::Core::Effects {

// An effect made of particle emitters (the top object's and its children's, listed when built).
class ParticlePlayer : public EffectPlayer {
public:
    std::vector<Engine::ParticleSystem*>& Particles() { return m_particles; }
    const std::vector<Engine::ParticleSystem*>& Particles() const { return m_particles; }
    // Lists every emitter on the object and below it (what a builder calls once the tree is made).
    void CollectParticles();

    bool IsPlaying() const override;
    bool IsLooping() const override;
    void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) override;
    void Stop() override;
    void Fade() override;

protected:
    void Awake() override;
    Engine::Task<> FadeRoutine(Engine::CancellationToken ct) override;

private:
    std::vector<Engine::ParticleSystem*> m_particles;
};

}  // namespace Corvane::Core::Effects
