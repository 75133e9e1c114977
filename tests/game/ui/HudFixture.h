#pragma once

// The UI root and the HUD panels from their templates in the assets, made by the UI factory on a
// 1080 x 1920 screen, in a world stepped at 1/60 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/vec2.hpp>

#include "engine/platform/Application.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/ui/Screen.h"
#include "foundation/UIConfig.h"
#include "game/ui/UIFactory.h"
#include "game/ui/UITemplates.h"
#include "support/TestWorld.h"

class HudTest : public ::testing::Test {
protected:
    glm::ivec2 savedScreen{Engine::Screen::width(), Engine::Screen::height()};
    TestWorld world;
    Engine::TemplateLibrary library{std::filesystem::path(PD_ASSETS_DIR) / "templates"};
    Engine::Container container;
    Engine::Instantiator instantiator{library, world.scene, container};
    Configs::UIConfig config = Configs::UIConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs" / "UIConfig.json");
    GameUI::UIFactory factory{instantiator, config};

    void SetUp() override {
        Engine::Screen::SetSize(1080, 1920);
        Engine::Screen::ResetSafeArea();
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);
        GameUI::RegisterUITemplates(library);
        container.BindInstance<GameUI::IUIFactory>(factory);
    }
    void TearDown() override {
        Engine::Screen::ResetSafeArea();
        Engine::Screen::SetSize(savedScreen.x, savedScreen.y);
    }

    // Steps until `seconds` of game time have passed (rounded to whole frames).
    void Run(double seconds) { world.Step(static_cast<int>(seconds / TestWorld::FrameTime + 0.5)); }

    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
