/*
 * Replaces the default behaviour's spawn step with one that tops up the dudes to the number of
 * unvisited waypoints, each spawn running on its own under the level's token.
 */
#include "game/dudes/TutorialSpawnBehaviour.h"

#include "game/dudes/DudeManager.h"
#include "game/dudes/WaypointManager.h"

namespace CoreMechanic::Dudes::Behaviours {

TutorialSpawnBehaviour::TutorialSpawnBehaviour(const Configs::DudesConfig& config, DudeManager& dudeManager,
                                               DudeSpawner& spawner, WaypointManager& waypointManager)
    : DefaultSpawnBehaviour(config, dudeManager, spawner), _waypointManager(waypointManager) {}

void TutorialSpawnBehaviour::Spawn(glm::vec2 delay) {
    // Both sizes are cast before subtracting, so more dudes than waypoints gives a negative count
    // and no spawns; three waypoints and two dudes give one.
    const int count = static_cast<int>(_waypointManager.NotVisitedWaypoints().size()) -
                      static_cast<int>(dudeManager().Dudes().size());
    for (int i = 0; i < count; ++i) {
        InstantiateDudeAsync(delay, ct()).Forget();
    }
}

}  // namespace CoreMechanic::Dudes::Behaviours
