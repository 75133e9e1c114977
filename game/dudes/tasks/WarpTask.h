#pragma once

#include <glm/vec3.hpp>

#include "game/dudes/IDudeTask.h"

namespace Engine {
class Transform;
}

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Tasks {

// Puts the dude at a point at once, facing the front of the scene. Completes in the same frame.
class WarpTask : public IDudeTask {
public:
    WarpTask(Dude& dude, glm::vec3 point);

    Engine::Task<> Execute(Engine::CancellationToken ct) override;

protected:
    Engine::Transform& Transform() const { return _transform; }

private:
    Engine::Transform& _transform;
    glm::vec3 _point;
};

}  // namespace CoreMechanic::Dudes::Tasks
