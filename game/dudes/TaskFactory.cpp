/*
 * Builds the concrete dude tasks from a dude, the shared config and the caller's target, and hands
 * each one over as a unique_ptr, so the caller alone decides when it runs and how long it lives.
 */
#include "game/dudes/TaskFactory.h"

#include "foundation/DudesConfig.h"
#include "game/dudes/tasks/CheerTask.h"
#include "game/dudes/tasks/DanceTask.h"
#include "game/dudes/tasks/EndlessWaveTask.h"
#include "game/dudes/tasks/MoveToPointTask.h"
#include "game/dudes/tasks/WarpAndScaleTask.h"
#include "game/dudes/tasks/WaveTask.h"

namespace CoreMechanic::Dudes {

// Held by reference, so the config must outlive the factory.
TaskFactory::TaskFactory(const Configs::DudesConfig& dudesConfig) : _dudesConfig(dudesConfig) {}

std::unique_ptr<IDudeTask> TaskFactory::GetMoveTask(Dude& dude, glm::vec3 point, int priority) {
    return std::make_unique<Tasks::MoveToPointTask>(_dudesConfig, dude, point, priority);
}

std::unique_ptr<IDudeTask> TaskFactory::GetDanceTask(Dude& dude) {
    return std::make_unique<Tasks::DanceTask>(_dudesConfig, dude);
}

std::unique_ptr<IDudeTask> TaskFactory::GetWaveTask(Dude& dude) {
    return std::make_unique<Tasks::WaveTask>(_dudesConfig, dude);
}

std::unique_ptr<IDudeTask> TaskFactory::GetEndlessWaveTask(Dude& dude) {
    return std::make_unique<Tasks::EndlessWaveTask>(_dudesConfig, dude);
}

// The only task here made without the config: the dude and the point are all it is given.
std::unique_ptr<IDudeTask> TaskFactory::GetWarpTask(Dude& dude, glm::vec3 point) {
    return std::make_unique<Tasks::WarpAndScaleTask>(dude, point);
}

std::unique_ptr<IDudeTask> TaskFactory::GetCheerTask(Dude& dude, glm::vec3 asidePoint, int priority) {
    return std::make_unique<Tasks::CheerTask>(_dudesConfig, dude, asidePoint, priority);
}

}  // namespace CoreMechanic::Dudes
