#include "game/ui/UIFactory.h"

#include <stdexcept>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/TemplateLibrary.h"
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
    Prepare<INextButton>(_nextButtonSpare, _config.NextButton());
    Prepare<ISettingsUI>(_settingsSpare, _config.Settings());
    Prepare<IRateUs>(_rateUsSpare, _config.RateUs());
}

template <class Panel>
void UIFactory::Prepare(Spare& spare, const std::string& templateName) {
    Engine::GameObject* copy = nullptr;
    try {
        copy = &_container.library().Build(templateName, _container.scene(), _root);
    } catch (const Engine::TemplateError&) {
        return;  // copied on request, where the error shows
    }
    if (copy->GetComponent<Panel>() == nullptr) {
        Engine::GameObject::Destroy(*copy);
        return;
    }
    spare = {copy, nullptr, copy->GetCancellationTokenOnDestroy()};
}

void UIFactory::BringToFront(Engine::GameObject& copy) {
    // Last under the root, where a new copy would go: drawn over the panels before it and the first to
    // take a press. Local placement is kept; the copy is inactive, so nothing starts or stops.
    Engine::Transform& t = copy.transform();
    t.SetParent(nullptr, false);
    t.SetParent(_root, false);
}

template <class Panel>
Panel& UIFactory::Get(Panel*& cached, const std::string& templateName, Spare* spare) {
    if (cached != nullptr) {
        return *cached;
    }
    Panel* panel = nullptr;
    const bool spareLives = spare != nullptr && !spare->gone.IsCancellationRequested();
    if (spareLives && spare->prepared != nullptr) {
        // Built ahead and never shown: injected and activated now, as a copy made on request is.
        Engine::GameObject& copy = *std::exchange(spare->prepared, nullptr);
        BringToFront(copy);
        Engine::InjectTree(copy, _container.container());
        copy.SetActive(_container.library().Data(templateName).value("active", true));
        panel = copy.GetComponent<Panel>();
    } else if (spareLives && spare->reusable != nullptr && spare->reusable->ReadyToReopen()) {
        IReusablePanel* reused = std::exchange(spare->reusable, nullptr);
        panel = dynamic_cast<Panel*>(reused);
        BringToFront(dynamic_cast<Engine::Component&>(*panel).gameObject());
        reused->Reopen();
    } else {
        Engine::GameObject& copy = _container.Instantiate(templateName, _root);
        panel = copy.GetComponent<Panel>();
        if (panel == nullptr) {
            Engine::GameObject::Destroy(copy);
            throw std::logic_error("UI template \"" + templateName +
                                   "\" has no panel of the kind asked for on its top object");
        }
    }
    cached = panel;
    // Hide raises Closed before the panel goes. A late second Hide of a panel already replaced by a
    // newer copy must not forget the newer one. A closing copy that can be shown again fills an empty
    // spare slot.
    panel->Closed() += [&cached, panel, spare] {
        if (cached == panel) {
            cached = nullptr;
        }
        if (spare != nullptr && spare->prepared == nullptr && spare->reusable == nullptr) {
            if (auto* reusable = dynamic_cast<IReusablePanel*>(panel)) {
                reusable->KeepForReuse();
                spare->reusable = reusable;
                spare->gone = dynamic_cast<Engine::Component&>(*panel).gameObject().GetCancellationTokenOnDestroy();
            }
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
    return Get(_nextButton, _config.NextButton(), &_nextButtonSpare);
}

ISettingsUI& UIFactory::GetSettings() {
    return Get(_settings, _config.Settings(), &_settingsSpare);
}

IRateUs& UIFactory::GetRateUs() {
    return Get(_rateUs, _config.RateUs(), &_rateUsSpare);
}

GalleryPanel* UIFactory::GetGallery() { return &Get(_gallery, GalleryPanel::TemplateName); }

}  // namespace GameUI
