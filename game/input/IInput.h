#pragma once

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Ray.h"
#include "game/input/IInputRestriction.h"

namespace GameInput {

// The player's pointer as rays into the world: one per touch or click that every restriction lets through.
class IInput {
public:
    IInput() = default;
    virtual ~IInput() { _destroyed.Cancel(); }
    IInput(const IInput&) = delete;
    IInput& operator=(const IInput&) = delete;

    virtual Engine::Event<const Engine::Ray&>& RayCasted() = 0;

    // Restrictions are asked in the order added. One added twice must be removed twice.
    virtual void AddRestriction(IInputRestriction& restriction) = 0;
    // Removes the first occurrence; nothing happens if it is not there.
    virtual void RemoveRestriction(IInputRestriction& restriction) = 0;

    // Cancelled when the input goes: whoever holds a restriction on it has nothing left to remove
    // (RestrictionHandle).
    Engine::CancellationToken DestroyToken() const { return _destroyed.Token(); }

private:
    Engine::CancellationTokenSource _destroyed;
};

}  // namespace GameInput
