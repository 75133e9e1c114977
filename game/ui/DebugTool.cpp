/*
 * Settles in a tool's first frame whether it stays: the flag read at injection picks between Open
 * and destruction.
 */
#include "game/ui/DebugTool.h"

#include "engine/scene/GameObject.h"
#include "game/ui/DebugOptions.h"

namespace GameUI {

void DebugTool::Inject(Engine::Container& container) { _developerTools = DeveloperTools::EnabledIn(container); }

void DebugTool::Start() {
    if (!_developerTools) {
        Engine::GameObject::Destroy(gameObject());
        return;
    }
    Open();
}

}  // namespace GameUI
