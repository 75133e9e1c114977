#include "effects/ParticlePlayer.h"

#include "engine/core/Awaitables.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"

namespace Corvane::Core::Effects {

void ParticlePlayer::CollectParticles() {
    m_particles.clear();
    gameObject().GetComponentsInChildren(m_particles, true);
}

void ParticlePlayer::Awake() {
    // Only the registry deactivates copies: an emitter that would switch its object off when done would
    // take the copy away from it.
    for (Engine::ParticleSystem* system : m_particles) {
        if (system->main.stopAction == Engine::ParticleSystemStopAction::Disable) {
            system->main.stopAction = Engine::ParticleSystemStopAction::None;
        }
    }
}

bool ParticlePlayer::IsPlaying() const {
    for (const Engine::ParticleSystem* system : m_particles) {
        if (system->isPlaying()) {
            return true;
        }
    }
    return false;
}

bool ParticlePlayer::IsLooping() const {
    for (const Engine::ParticleSystem* system : m_particles) {
        if (system->main.loop) {
            return true;
        }
    }
    return false;
}

void ParticlePlayer::Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) {
    EffectPlayer::Play(parent, position, rotation);
    for (Engine::ParticleSystem* system : m_particles) {
        system->Play(false);
    }
}

void ParticlePlayer::Stop() {
    StopFade();
    for (Engine::ParticleSystem* system : m_particles) {
        system->Stop(false, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    }
    EffectPlayer::Stop();
}

void ParticlePlayer::Fade() {
    StopFade();
    // The live particles finish their lives; the routine stops the player once the last has gone.
    for (Engine::ParticleSystem* system : m_particles) {
        system->Stop(false, Engine::ParticleSystemStopBehavior::StopEmitting);
    }
    EffectPlayer::Fade();
}

Engine::Task<> ParticlePlayer::FadeRoutine(Engine::CancellationToken ct) {
    while (IsPlaying()) {
        co_await Engine::NextFrame(ct);
    }
    Stop();
}

}  // namespace Corvane::Core::Effects
