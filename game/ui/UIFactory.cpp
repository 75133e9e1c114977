#include "game/ui/UIFactory.h"

#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "foundation/UIConfig.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/Interfaces/IRateUs.h"
#include "game/ui/Interfaces/ISettingsUI.h"
#include "game/ui/GalleryPanel.h"
#include "game/ui/SafeArea.h"

namespace GameUI {

using namespace Interfaces;

UIFactory::UIFactory(Engine::Instantiator& container, const Configs::UIConfig& config)
    : _container(container), _config(config) {}

void UIFactory::SpawnRoot() {
    Engine::GameObject& root = _container.Instantiate(_config.Canvas());
    _root = &root.transform();
    SafeArea* safeArea = root.GetComponentInChildren<SafeArea>(true);
    _safeArea = safeArea != nullptr ? &safeArea->transform() : nullptr;
}

template <class Panel>
Panel& UIFactory::Get(Panel*& cached, const std::string& templateName) {
    if (cached != nullptr) {
        return *cached;
    }
    Engine::GameObject& copy = _container.Instantiate(templateName, _root);
    Panel* panel = copy.GetComponent<Panel>();
    if (panel == nullptr) {
        Engine::GameObject::Destroy(copy);
        throw std::logic_error("UI template \"" + templateName + "\" has no panel of the kind asked for on its top object");
    }
    cached = panel;
    // Hide raises Closed before the panel goes. A late second Hide of a panel already replaced by a
    // newer copy must not forget the newer one.
    panel->Closed() += [&cached, panel] {
        if (cached == panel) {
            cached = nullptr;
        }
    };
    return *panel;
}

ILevelUI& UIFactory::GetLevelUI() {
    return Get(_levelUI, _config.LevelUI());
}

IProgressBar& UIFactory::GetProgressBar() {
    return Get(_progressBar, _config.ProgressBar());
}

INextButton& UIFactory::GetNextButton() {
    return Get(_nextButton, _config.NextButton());
}

ISettingsUI& UIFactory::GetSettings() {
    return Get(_settings, _config.Settings());
}

IRateUs& UIFactory::GetRateUs() {
    return Get(_rateUs, _config.RateUs());
}

GalleryPanel* UIFactory::GetGallery() { return &Get(_gallery, GalleryPanel::TemplateName); }

}  // namespace GameUI
