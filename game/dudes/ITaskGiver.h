#pragma once

#include "engine/core/Cancellation.h"

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Behaviours {

// Decides what a level's dudes do: the first task of a new dude and every task after one ends.
class ITaskGiver {
public:
    virtual ~ITaskGiver() = default;

    virtual void BeginLevel(Engine::CancellationToken ct) = 0;
    virtual void GiveDefaultTask(Dude& dude) = 0;
    virtual void GiveTask(Dude& dude) = 0;
};

}  // namespace CoreMechanic::Dudes::Behaviours
