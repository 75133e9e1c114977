#pragma once

#include "game/dudes/DefaultSpawnBehaviour.h"

namespace CoreMechanic::Dudes {
class WaypointManager;
}

namespace CoreMechanic::Dudes::Behaviours {

// Starts like the default behaviour; after each death it spawns up to one dude per waypoint still to be
// visited (spawns under way are not counted).
class TutorialSpawnBehaviour : public DefaultSpawnBehaviour {
public:
    TutorialSpawnBehaviour(const Configs::DudesConfig& config, DudeManager& dudeManager, DudeSpawner& spawner,
                           WaypointManager& waypointManager);

protected:
    void Spawn(glm::vec2 delay) override;

private:
    WaypointManager& _waypointManager;
};

}  // namespace CoreMechanic::Dudes::Behaviours
