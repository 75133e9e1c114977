/*
 * Lets a level's spawning be started with its colours and token, ended, and observed through an
 * event.
 */
#pragma once

#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"

namespace CoreMechanic::Dudes {
class Dude;
}

namespace CoreMechanic::Dudes::Behaviours {

// Paces the appearance of a level's dudes.
class ISpawnBehaviour {
public:
    virtual ~ISpawnBehaviour() = default;

    // The event hands listeners the dude itself by reference, not a copy.
    virtual Engine::Event<Dude&>& DudeSpawned() = 0;
    virtual void BeginLevel(const std::vector<Engine::Color>& colors, Engine::CancellationToken ct) = 0;
    virtual void CompleteLevel() = 0;
};

}  // namespace CoreMechanic::Dudes::Behaviours
