#include "effects/EffectPlayer.h"

#include "engine/core/Awaitables.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Corvane::Core::Effects {

EffectPlayer::~EffectPlayer() {
    // A copy that never woke gets no OnDestroy; its registry must still hear that it goes.
    RaiseDestroyed();
    StopFade();
}

void EffectPlayer::Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) {
    SetIsPlaying(true);
    ++m_playCount;
    Engine::Transform& self = transform();
    if (parent != nullptr && parent != self.parent()) {
        self.SetParent(parent, false);
    }
    // Callers that do not care about the rotation pass all zeros: that is no rotation.
    if (rotation == glm::quat(0.0f, 0.0f, 0.0f, 0.0f)) {
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    if (self.localPosition() != position) {
        self.SetLocalPosition(position);
    }
    if (self.localRotation() != rotation) {
        self.SetLocalRotation(rotation);
    }
    gameObject().SetActive(true);
}

void EffectPlayer::Stop() {
    EndEffect.Invoke(*this);
    SetIsPlaying(false);
}

void EffectPlayer::Fade() {
    if (!gameObject().activeInHierarchy()) {
        Stop();
        return;
    }
    StopFade();
    m_fade = std::make_unique<Engine::CancellationTokenSource>();
    RunFade(m_fade->Token()).Forget();
}

Engine::Task<> EffectPlayer::RunFade(Engine::CancellationToken ct) {
    co_await FadeRoutine(ct);
    // Ended by itself: forget the handle, unless the routine was stopped or replaced meanwhile.
    if (m_fade != nullptr && m_fade->Token() == ct) {
        m_fade.reset();
    }
}

Engine::Task<> EffectPlayer::FadeRoutine(Engine::CancellationToken ct) {
    co_await Engine::NextFrame(ct);
}

void EffectPlayer::StopFade() {
    if (m_fade != nullptr) {
        // The routine sees it at its next wait and ends there, without touching the player again.
        m_fade->Cancel();
        m_fade.reset();
    }
}

void EffectPlayer::OnDestroy() {
    RaiseDestroyed();
    Stop();
}

void EffectPlayer::RaiseDestroyed() {
    if (m_destroyRaised) {
        return;
    }
    m_destroyRaised = true;
    m_destroyed.Cancel();
    DestroyEffect.Invoke(*this);
}

}  // namespace Corvane::Core::Effects
