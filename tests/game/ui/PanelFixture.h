#pragma once

// A 1080 x 1920 screen with an unscaled screen-space canvas (canvas units are pixels), pointer input through
// the UI event system, the settings and rate-us templates from the assets, and recording stand-ins for
// what those panels are injected with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/input/IInput.h"
#include "game/input/RestrictionList.h"
#include "game/ui/IUrlOpener.h"
#include "game/ui/SettingsTemplates.h"
#include "support/TestWorld.h"

namespace PanelTesting {

struct Haptics final : CoreMechanic::IVibrate {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    void VibrateLight() override {}
    void VibrateMedium() override {}
    void Feedback(int) override {}
    bool enabled = true;
};

struct Sound final : CoreMechanic::ISoundPlayer {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    void PlaySound(std::string_view) override {}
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

class PanelTest : public ::testing::Test {
protected:
    static constexpr int ScreenW = 1080;
    static constexpr int ScreenH = 1920;

    glm::ivec2 savedScreen{Engine::Screen::width(), Engine::Screen::height()};
    TestWorld world;
    Engine::InputSystem input{world.loop};
    Engine::EventSystem events{world.loop};
    Engine::TemplateLibrary templates{std::string(PD_ASSETS_DIR) + "/templates"};
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    Haptics haptics;
    Sound sound;
    WorldInput worldInput;
    Opener opener;
    Engine::Container container;
    Engine::Transform* canvas = nullptr;

    void SetUp() override {
        Engine::Input::Reset();
        Engine::Screen::SetSize(ScreenW, ScreenH);
        Engine::Screen::ResetSafeArea();
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);
        GameUI::RegisterSettingsTemplates(templates);
        container.BindInstance<CoreMechanic::IVibrate>(haptics);
        container.BindInstance<CoreMechanic::ISoundPlayer>(sound);
        container.BindInstance<Engine::PlayerPrefs>(prefs);
        container.BindInstance<GameInput::IInput>(worldInput);
        container.BindInstance<GameUI::IUrlOpener>(opener);
        Engine::GameObject& root = world.scene.CreateGameObject("Canvas");
        root.AddComponent<Engine::RectTransform>();
        root.AddComponent<Engine::Canvas>().SetRenderMode(Engine::RenderMode::ScreenSpaceOverlay);
        canvas = &root.transform();
    }
    void TearDown() override {
        Engine::Input::Reset();
        Engine::Screen::SetSize(savedScreen.x, savedScreen.y);
    }

    Engine::GameObject& Open(const std::string& templateName) {
        return Engine::Instantiate(templates, templateName, world.scene, container, canvas);
    }

    // A whole tap: down in one frame, up in the next.
    void Tap(const glm::vec2& at) {
        Engine::Input::PostTouch(0, at.x, at.y, Engine::TouchEventKind::Down);
        world.Step();
        Engine::Input::PostTouch(0, at.x, at.y, Engine::TouchEventKind::Up);
        world.Step();
    }
    // On a screen-space canvas world coordinates are screen pixels.
    void TapOn(const Engine::Transform& element) { Tap(glm::vec2(element.position())); }
};

}  // namespace PanelTesting
