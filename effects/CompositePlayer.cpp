/*
 * Passes play, stop and fade on to a list of other players, and counts as playing or looping while
 * at least one of them does. Play runs the base class first, whereas Stop and Fade reach the
 * listed players before it.
 */
#include "effects/CompositePlayer.h"

#include <algorithm>

#include "engine/core/Awaitables.h"
#include "engine/scene/GameObject.h"

namespace Corvane::Core::Effects {

void CompositePlayer::CollectPlayers() {
    m_effects.clear();
    gameObject().GetComponentsInChildren(m_effects, true);
    // The search can return this player too; left in the list, it would make Play and IsPlaying
    // call themselves without end.
    std::erase(m_effects, static_cast<EffectPlayer*>(this));
}

bool CompositePlayer::IsPlaying() const {
    return std::any_of(m_effects.begin(), m_effects.end(), [](const EffectPlayer* p) { return p->IsPlaying(); });
}

bool CompositePlayer::IsLooping() const {
    return std::any_of(m_effects.begin(), m_effects.end(), [](const EffectPlayer* p) { return p->IsLooping(); });
}

void CompositePlayer::Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) {
    EffectPlayer::Play(parent, position, rotation);
    for (EffectPlayer* player : m_effects) {
        player->Play(parent, position, rotation);
    }
}

void CompositePlayer::Stop() {
    StopFade();
    for (EffectPlayer* player : m_effects) {
        player->Stop();
    }
    EffectPlayer::Stop();
}

void CompositePlayer::Fade() {
    StopFade();
    for (EffectPlayer* player : m_effects) {
        player->Fade();
    }
    EffectPlayer::Fade();
}

Engine::Task<> CompositePlayer::FadeRoutine(Engine::CancellationToken ct) {
    // IsPlaying asks the listed players, so an empty list goes straight to Stop.
    while (IsPlaying()) {
        co_await Engine::NextFrame(ct);
    }
    Stop();
}

}  // namespace Corvane::Core::Effects
