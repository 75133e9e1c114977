#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "support/TestWorld.h"

// A 1080 x 1920 screen with one unscaled screen-space canvas (canvas units are pixels, its centre at
// (540, 960)), input applied each frame and an event system stepping in the Update phase.
class UITest : public ::testing::Test {
protected:
    static constexpr int ScreenW = 1080;
    static constexpr int ScreenH = 1920;

    glm::ivec2 savedScreen{Engine::Screen::width(), Engine::Screen::height()};
    TestWorld world;
    Engine::InputSystem input{world.loop};
    Engine::EventSystem events{world.loop};
    Engine::Canvas* canvas = nullptr;

    void SetUp() override {
        Engine::Input::Reset();
        Engine::Screen::SetSize(ScreenW, ScreenH);
        Engine::Screen::ResetSafeArea();
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);
        canvas = &MakeCanvas("canvas", 0);
    }
    void TearDown() override {
        Engine::Input::Reset();
        Engine::Screen::ResetSafeArea();
        Engine::Screen::SetSize(savedScreen.x, savedScreen.y);
    }

    Engine::Canvas& MakeCanvas(const std::string& name, int sortingOrder) {
        Engine::GameObject& go = world.scene.CreateGameObject(name);
        go.AddComponent<Engine::RectTransform>();
        auto& c = go.AddComponent<Engine::Canvas>();
        c.SetRenderMode(Engine::RenderMode::ScreenSpaceOverlay);
        c.SetSortingOrder(sortingOrder);
        return c;
    }

    // An element of `size` with its centre `centre` pixels from the screen's bottom-left corner (for a
    // child of an unscaled canvas).
    Engine::GameObject& Element(const std::string& name, Engine::Transform& parent, const glm::vec2& centre,
                                const glm::vec2& size) {
        Engine::GameObject& go = world.scene.CreateGameObject(name, &parent);
        auto& rt = go.AddComponent<Engine::RectTransform>();
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(centre - glm::vec2(ScreenW, ScreenH) * 0.5f);
        return go;
    }
    Engine::GameObject& Element(const std::string& name, const glm::vec2& centre, const glm::vec2& size) {
        return Element(name, canvas->transform(), centre, size);
    }

    // A whole tap: down in one frame, up in the next (as Input delivers one posted within a frame).
    void Tap(const glm::vec2& at, int finger = 0) {
        Engine::Input::PostTouch(finger, at.x, at.y, Engine::TouchEventKind::Down);
        world.Step();
        Engine::Input::PostTouch(finger, at.x, at.y, Engine::TouchEventKind::Up);
        world.Step();
    }
    void Down(const glm::vec2& at, int finger = 0) {
        Engine::Input::PostTouch(finger, at.x, at.y, Engine::TouchEventKind::Down);
        world.Step();
    }
    void MoveTo(const glm::vec2& at, int finger = 0) {
        Engine::Input::PostTouch(finger, at.x, at.y, Engine::TouchEventKind::Move);
        world.Step();
    }
    void Up(const glm::vec2& at, int finger = 0) {
        Engine::Input::PostTouch(finger, at.x, at.y, Engine::TouchEventKind::Up);
        world.Step();
    }
};
