/*
 * Toggles a single developer window from a key press. Inject reads the developer flag first and
 * resolves the rest only when it is on, so Toggle checks both the flag and the instantiator. The
 * window pointer doubles as the open state: Toggle sets it, and the window's own Closed event
 * clears it, whoever closes the window.
 */
#include "game/ui/DeveloperWindowOpener.h"

#include <stdexcept>

#include "engine/input/Input.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "foundation/UIConfig.h"
#include "game/ui/DebugOptions.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/UIFactory.h"

namespace GameUI {

void DeveloperWindowOpener::Inject(Engine::Container& container) {
    _developerTools = DeveloperTools::EnabledIn(container);
    if (!_developerTools) {
        return;  // a player's game needs nothing of it
    }
    Engine::InjectInto(container, *this, &DeveloperWindowOpener::Construct);
    _factory = container.TryResolve<UIFactory>();
}

void DeveloperWindowOpener::Construct(const Engine::Instantiator& instantiator, const Configs::UIConfig& config) {
    _instantiator = &instantiator;
    _template = config.DebugWindow();
}

void DeveloperWindowOpener::Update() {
    if (_developerTools && Engine::Input::GetKeyDown(Engine::KeyCode::F2)) {
        Toggle();
    }
}

void DeveloperWindowOpener::Toggle() {
    if (!_developerTools || _instantiator == nullptr) {
        return;
    }
    if (_window != nullptr) {
        _window->Hide();  // its Closed forgets it
        return;
    }
    // An explicit parent wins over the factory's root; with neither, the parent passed on is null.
    Engine::Transform* under = parent != nullptr ? parent : (_factory != nullptr ? _factory->root() : nullptr);
    Engine::GameObject& copy = _instantiator->Instantiate(_template, under);
    _window = copy.GetComponent<DebugWindow>();
    if (_window == nullptr) {
        // The copy is already made, so it is destroyed before the throw; _window stays null and a
        // later Toggle tries again.
        Engine::GameObject::Destroy(copy);
        throw std::logic_error("template '" + _template + "' has no DebugWindow on its top object");
    }
    _closedSubscription = _window->Closed() += [this] { _window = nullptr; };
}

void DeveloperWindowOpener::OnDestroy() {
    // The window can outlive this component, and its Closed handler captures this, so the handler
    // must be removed here.
    if (_window != nullptr) {
        _window->Closed() -= _closedSubscription;
    }
}

}  // namespace GameUI
