#pragma once

// What the game scene runs with where its screen panels are not in the game yet: they show nothing and
// keep what they are told, so the level loop runs as it will with the real ones. They go when the real
// panels are bound in GameInstaller.

#include "engine/core/Event.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/Interfaces/IRateUs.h"
#include "game/ui/Interfaces/ISettingsUI.h"

namespace CoreMechanic::Placeholders {

// Panels that show nothing: they keep their state and raise their events as the real ones do.
class SilentPanels final : public GameUI::IUIFactory {
public:
    struct LevelUI final : GameUI::Interfaces::ILevelUI {
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& RestartClicked() override { return restartClicked; }
        void SetLevel(int value) override { level = value; }
        void SetRestartInteractable(bool value) override { restartInteractable = value; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed, restartClicked;
        int level = 0;
        bool restartInteractable = true;
    };
    struct ProgressBar final : GameUI::Interfaces::IProgressBar {
        Engine::Event<>& Closed() override { return closed; }
        void SetTarget(int value) override { target = value; }
        void SetProgress(int value) override { progress = value; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed;
        int target = 0;
        int progress = 0;
    };
    struct NextButton final : GameUI::Interfaces::INextButton {
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& Clicked() override { return clicked; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed, clicked;
    };
    struct Settings final : GameUI::Interfaces::ISettingsUI {
        Engine::Event<>& Closed() override { return closed; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed;
    };
    struct RateUs final : GameUI::Interfaces::IRateUs {
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& Rated() override { return rated; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed, rated;
    };

    void SpawnRoot() override {}
    GameUI::Interfaces::ILevelUI& GetLevelUI() override { return levelUI; }
    GameUI::Interfaces::IProgressBar& GetProgressBar() override { return progressBar; }
    GameUI::Interfaces::INextButton& GetNextButton() override { return nextButton; }
    GameUI::Interfaces::ISettingsUI& GetSettings() override { return settings; }
    GameUI::Interfaces::IRateUs& GetRateUs() override { return rateUs; }

    LevelUI levelUI;
    ProgressBar progressBar;
    NextButton nextButton;
    Settings settings;
    RateUs rateUs;
};

}  // namespace CoreMechanic::Placeholders
