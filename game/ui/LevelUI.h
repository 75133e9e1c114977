#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/ui/Interfaces/ILevelUI.h"

namespace Engine {
class Button;
class Container;
class Text;
}  // namespace Engine

namespace CoreMechanic {
class ISoundPlayer;
}

namespace GameUI {

class IUIFactory;
namespace Interfaces {
class ISettingsUI;
}

// The level HUD: "Level N", the settings button (opens the settings panel, spinning), the restart
// button (spins and asks for a restart) and the gallery button (opens the gallery of won paintings; hidden
// where the factory has no gallery). Both click (when the container has a sound player).
class LevelUI : public Engine::Component, public Interfaces::ILevelUI {
public:
    struct Widgets {
        Engine::Text* levelText = nullptr;
        Engine::Button* settingsButton = nullptr;
        Engine::Button* restartButton = nullptr;
        Engine::Button* galleryButton = nullptr;  // optional
    };
    // Its widgets, from the template (before the panel is activated).
    void SetWidgets(const Widgets& widgets) { _widgets = widgets; }

    void Inject(Engine::Container& container) override;
    void Construct(IUIFactory& uiFactory);

    Engine::Event<>& Closed() override { return _closed; }
    Engine::Event<>& RestartClicked() override { return _restartClicked; }
    void SetLevel(int level) override;
    void SetRestartInteractable(bool interactable) override;
    void Hide() override;

    // The settings panel this HUD opened and that has not closed yet, or null.
    Interfaces::ISettingsUI* settingsUI() const { return _settingsUI; }

private:
    void OnSettingsClicked();
    void HideSettings();
    void OnRestartClicked();
    void OnGalleryClicked();
    // Four quick turns of the settings button (a whole turn each, `direction` -1 clockwise), the button
    // disabled meanwhile.
    void SpinSettings(float direction);

    Engine::Event<> _closed;
    Engine::Event<> _restartClicked;
    Widgets _widgets;
    IUIFactory* _uiFactory = nullptr;
    Interfaces::ISettingsUI* _settingsUI = nullptr;
    CoreMechanic::ISoundPlayer* _sound = nullptr;
};

}  // namespace GameUI
