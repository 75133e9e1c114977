#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "effects/EffectConfig.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/dudes/IClickable.h"
#include "game/dudes/IDudeTask.h"

namespace Engine {
class Animator;
class Container;
class MeshRenderer;
class NavMeshAgent;
class Transform;
}  // namespace Engine

namespace CoreMechanic::Dudes::Animators {
class DudeAnimator;
}

namespace CoreMechanic::Dudes {

// A coloured character walking over the painting. It runs one task at a time, with the animator
// handshake around each, and dies either at once or after its death animation. Copies are recycled by the
// dude pool: every death drops the subscribers of the life that ends.
class Dude : public Engine::Component, public IClickable {
public:
    Dude();
    ~Dude() override;

    // Template fields, set by the builder.
    Engine::MeshRenderer* dudeRenderer = nullptr;
    Engine::Animator* animator = nullptr;
    Engine::NavMeshAgent* agent = nullptr;
    Corvane::Core::Effects::EffectConfig deathEffect;
    Corvane::Core::Effects::EffectConfig tapEffect;
    // Every animator that must stop when a task ends.
    std::vector<Animators::DudeAnimator*> animators;
    Animators::DudeAnimator* deathAnimator = nullptr;
    std::vector<Animators::DudeAnimator*> runAnimators;
    // How the dude cheers a finished painting before it runs off the picture.
    struct Cheer {
        float time = 0.9f;         // seconds of the cheer
        float maxDelay = 0.2f;     // each dude starts up to this late, so that they do not hop in step
        float speedFactor = 2.0f;  // times the dude speed, for the run off the picture
        float aside = 1.4f;        // how far beyond the picture's side edge it stops
    };
    Cheer cheer;

    // Raised at the end of every task run through Execute, however it ended.
    Engine::Event<Dude&>& TaskCompleted() { return _taskCompleted; }
    // Raised by Explode.
    Engine::Event<Dude&>& Died() { return _died; }

    Engine::Animator& DudeAnimator() { return *animator; }
    Engine::NavMeshAgent& Agent() { return *agent; }
    const std::vector<Animators::DudeAnimator*>& RunAnimators() { return runAnimators; }
    Corvane::Core::Effects::EffectConfig& TapEffect() { return tapEffect; }
    Engine::Transform& Transform() { return *_transform; }

    // Runs one task under a token linked to `ct` and to the dude's destruction; cancels the previous task's
    // token first. The task is kept alive until it ends. Clean-up runs on every exit: agent stopped,
    // animators ended, "completed" fired, TaskCompleted raised.
    Engine::Task<> Execute(std::unique_ptr<IDudeTask> task, Engine::CancellationToken ct);

    // The colour of dudeRenderer, which is the dude's colour.
    void SetColor(Engine::Color color);

    // IClickable
    const std::function<void()>& OnHandled() const override { return _onHandled; }
    std::function<void()>& OnHandled() { return _onHandled; }
    Engine::Color Color() const override;
    glm::vec3 Position() const override;
    glm::vec3 Direction() const override;
    // Any dude paints any blob; only a spot without a blob (alpha 0) is refused.
    ClickHandleStrategy Handle(const Engine::Color& blobColor) override;

    // An explosion hit it.
    void Explode();

    // Dies at once: the death effect plays in the dude's colour, then `onComplete` gets the dude.
    void Kill(std::function<void(Dude&)> onComplete);
    // Dies after the death animation (started without awaiting). If `ct` is cancelled meanwhile, the death
    // animation is ended and `onComplete` still gets the dude, without the effect, so that no copy is left
    // standing in the scene.
    Engine::Task<> Kill(std::function<void(Dude&)> onComplete, Engine::CancellationToken ct);

    // Constructs the death and tap effects with the container's effect manager, if it has one.
    void Inject(Engine::Container& container) override;

protected:
    void Awake() override;

private:
    Engine::Task<> RunTask(std::unique_ptr<IDudeTask> task, Engine::CancellationToken ct);
    Engine::Task<> KillAnimated(std::function<void(Dude&)> onComplete, Engine::CancellationToken ct);
    void EndTask();
    void ResetCallbacks();
    void StopAgent();
    Engine::CancellationToken DestroyToken();

    Engine::Event<Dude&> _taskCompleted;
    Engine::Event<Dude&> _died;
    std::optional<Engine::CancellationToken> _destroyToken;
    std::optional<Engine::CancellationTokenSource> _cts;  // held in place: a task is given often
    Engine::Transform* _transform = nullptr;
    std::function<void()> _onHandled;
};

}  // namespace CoreMechanic::Dudes
