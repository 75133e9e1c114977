/*
 * Raises Closed first, so listeners run before destruction is requested.
 */
#include "game/ui/SettingsDebugSlider.h"

#include "engine/scene/GameObject.h"

namespace GameUI {

void SettingsDebugSlider::Hide() {
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

}  // namespace GameUI
