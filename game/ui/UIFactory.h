#pragma once

#include <string>

#include "engine/core/Cancellation.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/ReusablePanel.h"

namespace Configs {
class UIConfig;
}
namespace Engine {
class GameObject;
class Instantiator;
class Transform;
}  // namespace Engine

namespace GameUI {

// Makes the UI root once, then each panel from its UIConfig template on first request, as a child of the
// root. The live panel of a kind is handed out again until it reports Closed; then it is forgotten and
// the next request copies the template afresh, or shows again a hidden copy that has set itself back to
// a new copy's state (the next button: see IReusablePanel). The factory never destroys a panel: its own
// Hide does.
class UIFactory final : public IUIFactory {
public:
    UIFactory(Engine::Instantiator& container, const Configs::UIConfig& config);

    void SpawnRoot() override;
    Interfaces::ILevelUI& GetLevelUI() override;
    Interfaces::IProgressBar& GetProgressBar() override;
    Interfaces::INextButton& GetNextButton() override;
    Interfaces::ISettingsUI& GetSettings() override;
    Interfaces::IRateUs& GetRateUs() override;
    GalleryPanel* GetGallery() override;

    // The root made by SpawnRoot and its safe-area child (either null before SpawnRoot).
    Engine::Transform* root() const { return _root; }
    Engine::Transform* safeArea() const { return _safeArea; }
    // Whether the settings, the rate-us prompt or the gallery is open over the game.
    bool PanelOpen() const { return _settings != nullptr || _rateUs != nullptr || _gallery != nullptr; }

private:
    // A copy of a kind kept for its next request: one built ahead and never shown, or a hidden one that
    // can be shown again (IReusablePanel); the token ends with its object.
    struct Spare {
        Engine::GameObject* prepared = nullptr;
        IReusablePanel* reusable = nullptr;
        Engine::CancellationToken gone;
    };

    // The cached panel, or else `spare`'s copy when there is one to show, or else a fresh copy of
    // `templateName` under the root; cached until it closes.
    template <class Panel>
    Panel& Get(Panel*& cached, const std::string& templateName, Spare* spare = nullptr);
    // Moves a kept copy after every other panel, as a new copy would be placed.
    void BringToFront(Engine::GameObject& copy);
    // A copy of `templateName` under the root, built and not shown, as `spare`'s (none when the template
    // cannot be built: the request copies it, and fails there).
    template <class Panel>
    void Prepare(Spare& spare, const std::string& templateName);

    Engine::Instantiator& _container;
    const Configs::UIConfig& _config;
    Engine::Transform* _root = nullptr;
    Engine::Transform* _safeArea = nullptr;
    Interfaces::ILevelUI* _levelUI = nullptr;
    Interfaces::IProgressBar* _progressBar = nullptr;
    Interfaces::ISettingsUI* _settings = nullptr;
    Interfaces::INextButton* _nextButton = nullptr;
    Interfaces::IRateUs* _rateUs = nullptr;
    GalleryPanel* _gallery = nullptr;
    // Made with the root rather than in the middle of play: the next button, which comes after every
    // level, and the settings, opened at any time, both then shown again and again; the rating prompt,
    // shown once.
    Spare _nextButtonSpare;
    Spare _settingsSpare;
    Spare _rateUsSpare;
};

}  // namespace GameUI
