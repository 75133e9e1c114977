/*
 * A press on the window and a click on the close button both end in Hide, so listeners hear Closed
 * before the object is destroyed.
 */
#include "game/ui/DebugWindow.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/ui/DebugOptions.h"

namespace GameUI {

void DebugWindow::Inject(Engine::Container& container) { _developerTools = DeveloperTools::EnabledIn(container); }

void DebugWindow::Start() {
    if (!_developerTools) {
        // A player's game: gone without a word.
        Engine::GameObject::Destroy(gameObject());
        return;
    }
    if (closeButton != nullptr) {
        _closeSubscription = closeButton->onClick() += [this] { Hide(); };
    }
}

void DebugWindow::OnDestroy() {
    // Zero means Start made no subscription, and closeButton may then be null.
    if (_closeSubscription != 0) {
        closeButton->onClick() -= _closeSubscription;
    }
}

void DebugWindow::Hide() {
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

void DebugWindow::OnPointerDown(Engine::PointerEventData&) { Hide(); }

}  // namespace GameUI
