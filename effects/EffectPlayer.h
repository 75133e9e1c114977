#pragma once

#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace Engine {
class Transform;
}

namespace Corvane::Core::Effects {

// The component on an effect's top object that starts, stops and fades it. The registry places copies
// with Play, polls IsPlaying once a frame and takes a copy back on its EndEffect / DestroyEffect.
class EffectPlayer : public Engine::Component {
public:
    ~EffectPlayer() override;

    // Raised by Stop (every time, also on a copy that is already stopped).
    Engine::Event<EffectPlayer&> EndEffect;
    // Raised once, when the component goes (with its object, or at the end of the scene), before its last Stop.
    Engine::Event<EffectPlayer&> DestroyEffect;

    virtual bool IsPlaying() const { return m_isPlaying; }
    virtual bool IsLooping() const { return false; }

    // Re-parents under `parent` when one is given (keeping the local values), sets the local position and
    // rotation, activates the object. An all-zero rotation counts as no rotation.
    virtual void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation);
    virtual void Stop();
    // Stops at once on an inactive object; otherwise starts the kind's fade routine (one step now, then one
    // a frame), which ends by stopping the player.
    virtual void Fade();

    bool IsFading() const { return m_fade != nullptr; }
    // Counts the plays: a reference that remembers a copy tells by it whether the copy has been played
    // again since (by the registry's recycling, for someone else).
    unsigned PlayCount() const { return m_playCount; }
    // Cancelled when the player goes: references that remember a copy test it instead of a dangling pointer.
    Engine::CancellationToken DestroyedToken() const { return m_destroyed.Token(); }

protected:
    EffectPlayer() = default;

    virtual void SetIsPlaying(bool playing) { m_isPlaying = playing; }
    // One step now, then one a frame; every wait must use `ct`, which is cancelled when the fade is stopped.
    virtual Engine::Task<> FadeRoutine(Engine::CancellationToken ct);
    // Stops the running fade routine, if any.
    void StopFade();
    void OnDestroy() override;

private:
    Engine::Task<> RunFade(Engine::CancellationToken ct);
    void RaiseDestroyed();

    bool m_isPlaying = false;
    unsigned m_playCount = 0;
    bool m_destroyRaised = false;
    // The running fade: cancelling it ends the routine at its next wait.
    std::unique_ptr<Engine::CancellationTokenSource> m_fade;
    Engine::CancellationTokenSource m_destroyed;
};

}  // namespace Corvane::Core::Effects
