#pragma once

#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "effects/EffectConfig.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/dudes/IClickable.h"

namespace Engine {
class NavMeshAgent;
class Transform;
}  // namespace Engine

namespace CoreMechanic::Dudes {

// A walking bomb: rolls from target to target over the painting; a tap on it washes the blob under it
// white. It leaves either with a bang (Kill) or by shrinking away (Hide); both drop its subscribers, so a
// pooled copy starts its next life without them. Plain template copy: nothing is injected.
class Bomb : public Engine::Component, public IClickable {
public:
    Bomb() = default;

    // Template fields, set by the builder.
    //
    // Moves the bomb; its speed (and the rest of its tuning) is the agent's template data. Required.
    Engine::NavMeshAgent* agent = nullptr;
    // The explosion played where the bomb is killed ({"effect": name, "anchor": child path}).
    Corvane::Core::Effects::EffectConfig effect;
    // Easing of the 0.2 s shrink when the bomb is hidden: progress 0..1 to eased progress, ending at 1.
    Engine::AnimationCurve scaleCurve;
    // How fast the model rolls: degrees per second of game time (at least 0).
    float speedMultiplier = 0.0f;

    // Raised when the bomb has arrived where it was sent.
    Engine::Event<Bomb&>& WaypointReached() { return _waypointReached; }

    // Sends the bomb to `point` and starts its roll, unless its agent is off the navigation mesh (then it
    // stays where it is). The roll ends at arrival (raising WaypointReached) or at a cancelled wait.
    void MoveToPoint(glm::vec3 point, Engine::CancellationToken ct);

    // Explodes: the explosion plays at its anchor, then `onComplete` (may be empty).
    void Kill(std::function<void()> onComplete);
    // Shrinks to nothing over 0.2 s, is restored to unit scale, then `onComplete` (may be empty).
    void Hide(std::function<void()> onComplete);

    // IClickable
    const std::function<void()>& OnHandled() const override { return _onHandled; }
    std::function<void()>& OnHandled() { return _onHandled; }
    // A bomb has no paint of its own.
    Engine::Color Color() const override { return Engine::Color{0.0f, 0.0f, 0.0f, 0.0f}; }
    glm::vec3 Position() const override;
    glm::vec3 Direction() const override;
    // Wants the blob under it washed white; nothing where there is no blob (alpha 0), nor while it shrinks
    // away: it is leaving a finished (or abandoned) painting and must not spoil it any more.
    ClickHandleStrategy Handle(const Engine::Color& blobColor) override;

    // The rolling visual model: the first child of the bomb's transform (null if it has none).
    Engine::Transform* Model() const { return _model; }

protected:
    void Awake() override;

private:
    Engine::Task<> Move(Engine::CancellationToken ct, uint64_t roll);
    // Turns the model by one frame's worth of rolling along the agent's desired velocity.
    void Roll();
    void ResetCallbacks();
    void TakeTransforms();

    Engine::Event<Bomb&> _waypointReached;
    Engine::Transform* _transform = nullptr;
    Engine::Transform* _model = nullptr;
    std::function<void()> _onHandled = [] {};
    // Each new roll (or a departure) ends the one before: a pooled bomb sent out again never rolls twice.
    uint64_t _roll = 0;
    // From Hide until its shrink has ended.
    bool _hiding = false;
};

}  // namespace CoreMechanic::Dudes
