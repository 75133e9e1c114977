#pragma once

// The UI fixture (a 1080 x 1920 screen with an unscaled screen-space canvas, pointer input through the UI
// event system) with the settings and rate-us templates from the assets, and recording stand-ins for what
// those panels are injected with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/UIFixture.h"
#include "game/flow/IMusicPlayer.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/input/IInput.h"
#include "game/input/RestrictionList.h"
#include "game/ui/IUrlOpener.h"
#include "game/ui/SettingsTemplates.h"

namespace PanelTesting {

struct Haptics final : CoreMechanic::IVibrate {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    void VibrateLight() override {}
    void VibrateMedium() override {}
    void Feedback(int) override {}
    bool enabled = true;
};

// Counts the clicks asked for while enabled (the real player is silent while disabled).
struct Sound final : CoreMechanic::ISoundPlayer {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    void PlaySound(std::string_view) override {}
    void PlaySoundAt(std::string_view, float) override {}
    void PlayWin() override {}
    void PlayClick() override { clicks += enabled ? 1 : 0; }
    bool enabled = true;
    int clicks = 0;
};

struct Music final : CoreMechanic::IMusicPlayer {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    bool enabled = true;
};

// World input whose restrictions are the game's own list: Allows tells whether a tap would reach the world.
struct WorldInput final : GameInput::IInput {
    Engine::Event<const Engine::Ray&>& RayCasted() override { return rays; }
    void AddRestriction(GameInput::IInputRestriction& r) override { restrictions.Add(r); }
    void RemoveRestriction(GameInput::IInputRestriction& r) override { restrictions.Remove(r); }
    bool Allows() { return restrictions.Allows(Engine::Ray({0, 5, 0}, {0, -1, 0})); }
    Engine::Event<const Engine::Ray&> rays;
    GameInput::RestrictionList restrictions;
};

// Records the addresses it is asked to open; opens nothing.
struct Opener final : GameUI::IUrlOpener {
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return succeed;
    }
    std::vector<std::string> opened;
    bool succeed = true;
};

// The UI fixture's screen, input and event system, with the panels' templates and their stand-ins; panels
// open under `canvasRoot`, the canvas's transform.
class PanelTest : public UITest {
protected:
    Engine::TemplateLibrary templates{std::string(PD_ASSETS_DIR) + "/templates"};
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    Haptics haptics;
    Sound sound;
    Music music;
    WorldInput worldInput;
    Opener opener;
    Engine::Container container;
    Engine::Transform* canvasRoot = nullptr;

    void SetUp() override {
        UITest::SetUp();
        GameUI::RegisterSettingsTemplates(templates);
        container.BindInstance<CoreMechanic::IVibrate>(haptics);
        container.BindInstance<CoreMechanic::ISoundPlayer>(sound);
        container.BindInstance<CoreMechanic::IMusicPlayer>(music);
        container.BindInstance<Engine::PlayerPrefs>(prefs);
        container.BindInstance<GameInput::IInput>(worldInput);
        container.BindInstance<GameUI::IUrlOpener>(opener);
        canvasRoot = &canvas->transform();
    }

    Engine::GameObject& Open(const std::string& templateName) {
        return Engine::Instantiate(templates, templateName, world.scene, container, canvasRoot);
    }

    // On a screen-space canvas world coordinates are screen pixels.
    void TapOn(const Engine::Transform& element) { Tap(glm::vec2(element.position())); }
};

}  // namespace PanelTesting
