#pragma once

#include <string>

#include "game/ui/IUIFactory.h"

namespace Configs {
class UIConfig;
}
namespace Engine {
class Instantiator;
class Transform;
}  // namespace Engine

namespace GameUI {

// Makes the UI root once, then each panel from its UIConfig template on first request, as a child of the
// root. The live panel of a kind is handed out again until it reports Closed; then it is forgotten and
// the next request copies the template afresh. The factory never destroys a panel: its own Hide does.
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
    // The cached panel, or a fresh copy of `templateName` under the root, cached until it closes.
    template <class Panel>
    Panel& Get(Panel*& cached, const std::string& templateName);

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
};

}  // namespace GameUI
