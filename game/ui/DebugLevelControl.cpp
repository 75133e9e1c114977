/*
 * Answers the paintings tool from the provider's current cycle and hands jumps to the gameplay. An
 * index is a position in that cycle, so it may mean another painting once the order changes.
 */
#include "game/ui/DebugLevelControl.h"

#include <algorithm>

#include "game/flow/Gameplay.h"
#include "game/flow/PaintingProvider.h"

namespace GameUI {

DebugLevelControl::DebugLevelControl(CoreMechanic::Gameplay& gameplay, CoreMechanic::PaintingProvider& provider,
                                     Names names)
    : _gameplay(gameplay), _provider(provider), _names(std::move(names)) {}

int DebugLevelControl::PaintingCount() const { return static_cast<int>(_provider.CurrentCycle().size()); }

int DebugLevelControl::CurrentPainting() const { return _provider.Position(); }

std::string DebugLevelControl::PaintingName(int index) const {
    const auto& cycle = _provider.CurrentCycle();
    // The negative check must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= static_cast<int>(cycle.size())) {
        return {};
    }
    const auto* painting = cycle[static_cast<size_t>(index)];
    // Matches by address, not content; an unnamed painting at index 2 is shown as "#3".
    const auto named =
        std::find_if(_names.begin(), _names.end(), [&](const auto& entry) { return entry.first == painting; });
    return named != _names.end() ? named->second : "#" + std::to_string(index + 1);
}

void DebugLevelControl::PlayPainting(int index) { _gameplay.PlayPainting(index); }

}  // namespace GameUI
