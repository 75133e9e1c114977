#pragma once

#include "engine/core/Cancellation.h"

namespace CoreMechanic::Dudes {

// The bombs of a level as the level manager starts and ends them.
class IBombManager {
public:
    virtual ~IBombManager() = default;

    virtual void BeginLevel(Engine::CancellationToken ct) = 0;
    // Bombs stop and go; safe to call when none run.
    virtual void CompleteLevel() = 0;
};

}  // namespace CoreMechanic::Dudes
