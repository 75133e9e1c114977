/*
 * Reads the developer-tools setting through a lookup that yields null, not an error, when none is
 * bound.
 */
#include "game/ui/DebugOptions.h"

#include "engine/scene/Container.h"

namespace GameUI {

bool DeveloperTools::EnabledIn(Engine::Container& container) {
    const DeveloperTools* tools = container.TryResolve<DeveloperTools>();
    return tools != nullptr && tools->Enabled();
}

}  // namespace GameUI
