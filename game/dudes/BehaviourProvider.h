#pragma once

#include <map>

#include "game/dudes/Behaviour.h"
#include "game/paintings/BehaviourOverrides.h"

namespace CoreMechanic::Dudes::Behaviours {

// Maps each painting's behaviour value to its level behaviour. The five behaviour objects (two spawn
// behaviours, three task givers) are made once by the game scene's composition root and shared by every
// level that names them.
class BehaviourProvider {
public:
    BehaviourProvider(ISpawnBehaviour& defaultSpawn, ISpawnBehaviour& tutorialSpawn, ITaskGiver& defaultTasks,
                      ITaskGiver& warpWaveTasks, ITaskGiver& patrolTasks);
    BehaviourProvider(const BehaviourProvider&) = delete;
    BehaviourProvider& operator=(const BehaviourProvider&) = delete;

    // The behaviour of that value; a value the table does not hold plays as Default.
    Behaviour operator[](BehaviourOverrides behaviour) const;

private:
    std::map<BehaviourOverrides, Behaviour> _behaviours;
};

}  // namespace CoreMechanic::Dudes::Behaviours
