#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "game/dudes/IDudeTask.h"

namespace Configs {
class DudesConfig;
}

namespace CoreMechanic::Dudes {

class Dude;

// Makes every concrete dude task; none of them is started here. Virtual so that task givers can be
// tested with a fake.
class TaskFactory {
public:
    explicit TaskFactory(const Configs::DudesConfig& dudesConfig);
    virtual ~TaskFactory() = default;

    virtual std::unique_ptr<IDudeTask> GetMoveTask(Dude& dude, glm::vec3 point, int priority);
    virtual std::unique_ptr<IDudeTask> GetDanceTask(Dude& dude);
    virtual std::unique_ptr<IDudeTask> GetWaveTask(Dude& dude);
    virtual std::unique_ptr<IDudeTask> GetEndlessWaveTask(Dude& dude);
    // Always the variant that pops the dude in with a scale.
    virtual std::unique_ptr<IDudeTask> GetWarpTask(Dude& dude, glm::vec3 point);
    // The cheer over a finished painting, then the run to `asidePoint`.
    virtual std::unique_ptr<IDudeTask> GetCheerTask(Dude& dude, glm::vec3 asidePoint, int priority);

private:
    const Configs::DudesConfig& _dudesConfig;
};

}  // namespace CoreMechanic::Dudes
