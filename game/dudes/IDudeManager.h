#pragma once

#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/math/Color.h"
#include "game/dudes/Behaviour.h"

namespace CoreMechanic::Dudes {

// The dudes of a level as the level manager starts and ends them.
class IDudeManager {
public:
    virtual ~IDudeManager() = default;

    // Starts spawning dudes in the palette's colours under the level's token.
    virtual void BeginLevel(const Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& colors,
                            Engine::CancellationToken ct) = 0;
    // Stops spawning; every live dude dies at once.
    virtual void CompleteLevel() = 0;
};

}  // namespace CoreMechanic::Dudes
