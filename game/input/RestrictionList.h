#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/Ray.h"
#include "game/input/IInputRestriction.h"

namespace GameInput {

// The ordered restrictions of an input, duplicates allowed. It does not own them.
class RestrictionList {
public:
    // Room for the game's locks at once (the rating prompt, the gallery, an advert, a spare) made with the
    // input, so that a panel's first lock, shown mid-game, takes no heap.
    static constexpr size_t InitialRoom = 4;
    RestrictionList() { _restrictions.reserve(InitialRoom); }

    void Add(IInputRestriction& restriction) { _restrictions.push_back(&restriction); }
    void Remove(IInputRestriction& restriction);
    size_t Count() const { return _restrictions.size(); }

    // Asks each restriction in order and stops at the first refusal. A restriction may change the list
    // while asked; asking goes on from the next position.
    bool Allows(const Engine::Ray& ray);

private:
    std::vector<IInputRestriction*> _restrictions;
};

}  // namespace GameInput
