#pragma once

#include <glm/vec3.hpp>

#include "engine/tween/Tween.h"
#include "game/dudes/IDudeTask.h"

namespace Configs {
class DudesConfig;
}
namespace Engine {
class Animator;
class Transform;
}  // namespace Engine

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Tasks {

// Turns the dude towards the camera and waves, the model tilted back a little, for a random time in
// AnimationTime. However it ends, the model gets back the rotation it had when the task was made.
class WaveTask : public IDudeTask {
public:
    WaveTask(const Configs::DudesConfig& dudesConfig, Dude& dude);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

    static int WaveTrigger();

protected:
    virtual Engine::Task<> WaitForCompletion(Engine::CancellationToken ct);

private:
    Engine::Task<> RotateToCamera(Engine::CancellationToken ct);
    void ResetModel();

    Engine::Transform& _transform;
    Engine::Transform& _model;
    Engine::Animator& _animator;
    const Configs::DudesConfig& _dudesConfig;
    glm::vec3 _cameraPosition;
    glm::vec3 _defaultRotation;
    Engine::Tween _tilt;
    // Cancelled once the model's object is gone: a wave cancelled by that must leave it alone.
    Engine::CancellationToken _modelGone;
};

}  // namespace CoreMechanic::Dudes::Tasks
