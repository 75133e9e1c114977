#include "game/input/RestrictionList.h"

#include <algorithm>

namespace GameInput {

void RestrictionList::Remove(IInputRestriction& restriction) {
    auto first = std::find(_restrictions.begin(), _restrictions.end(), &restriction);
    if (first != _restrictions.end()) {
        _restrictions.erase(first);
    }
}

bool RestrictionList::Allows(const Engine::Ray& ray) {
    // Index loop: the list may change under a restriction's Validate.
    for (size_t i = 0; i < _restrictions.size(); ++i) {
        if (!_restrictions[i]->Validate(ray)) {
            return false;
        }
    }
    return true;
}

}  // namespace GameInput
