#pragma once

#include "game/dudes/ISpawnBehaviour.h"
#include "game/dudes/ITaskGiver.h"

namespace CoreMechanic::Dudes::Behaviours {

// What a level's dudes do, how they appear and whether bombs walk. The objects are shared by every level
// that names them and outlive the behaviour values that point at them.
struct Behaviour {
    ITaskGiver* TaskGiver = nullptr;
    ISpawnBehaviour* SpawnBehaviour = nullptr;
    bool HasBombs = false;
};

}  // namespace CoreMechanic::Dudes::Behaviours
