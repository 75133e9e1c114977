#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Configs {
class UIConfig;
}
namespace Engine {
class Instantiator;
class Transform;
}  // namespace Engine

namespace GameUI {

class DebugWindow;
class UIFactory;

// With the developer tools on, F2 opens the developer window (UIConfig's "debugWindow" template) on the UI
// root, and F2 again closes it; one window at a time. With them off it does nothing.
class DeveloperWindowOpener final : public Engine::Component {
public:
    // Where the window goes; null: the UI factory's root.
    Engine::Transform* parent = nullptr;

    void Inject(Engine::Container& container) override;
    void Construct(const Engine::Instantiator& instantiator, const Configs::UIConfig& config);

    // The open window, or null.
    DebugWindow* window() const { return _window; }
    // Opens the window, or closes the open one.
    void Toggle();

protected:
    void Update() override;
    void OnDestroy() override;

private:
    const Engine::Instantiator* _instantiator = nullptr;
    std::string _template;
    UIFactory* _factory = nullptr;
    bool _developerTools = false;
    DebugWindow* _window = nullptr;
    Engine::Event<>::Id _closedSubscription = 0;
};

}  // namespace GameUI
