#pragma once

#include "engine/core/Cancellation.h"
#include "game/dudes/ITaskGiver.h"

namespace Configs {
class DudesConfig;
}

namespace CoreMechanic::Dudes {
class DudeManager;
class TaskFactory;
class WaypointManager;
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Dudes::Behaviours {

// A new dude walks to the blob of its own colour; after that it dances, waves or walks to a random blob,
// by chance, until the level ends. Near the end walkers favour the blobs still unpainted.
class DefaultTaskGiver : public ITaskGiver {
public:
    DefaultTaskGiver(const Configs::DudesConfig& dudesConfig, DudeManager& dudeManager,
                     WaypointManager& waypointManager, TaskFactory& taskFactory);

    void BeginLevel(Engine::CancellationToken ct) override;
    void GiveDefaultTask(Dude& dude) override;
    void GiveTask(Dude& dude) override;

private:
    void MoveToTargetPoint(Dude& dude);
    void Wave(Dude& dude);
    void Dance(Dude& dude);

    const Configs::DudesConfig& _dudesConfig;
    DudeManager& _dudeManager;
    TaskFactory& _taskFactory;
    WaypointManager& _waypointManager;
    Engine::CancellationToken _ct;
};

}  // namespace CoreMechanic::Dudes::Behaviours
