#pragma once

// The UI factory's HUD world drawn for real on a 540 x 960 screen (half the reference resolution) over a
// plain background, with pointer input through the UI event system. PD_UI_SHOTS=dir keeps each picture to
// look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "HudFixture.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"

class HudRenderFixture : public HudTest {
protected:
    static constexpr int W = 540;
    static constexpr int H = 960;
    static constexpr Engine::Color Background{0.8f, 0.9f, 1.0f, 1.0f};

    Engine::InputSystem input{world.loop};
    Engine::EventSystem events{world.loop};
    Engine::RenderPipeline pipeline{world.loop};
    std::vector<Engine::Color32> pixels;

    void SetUp() override {
        ASSERT_NE(RenderEnvironment::context(), nullptr) << RenderEnvironment::failure();
        HudTest::SetUp();
        Engine::Input::Reset();
        RenderEnvironment::context()->Resize(W, H);
        Engine::Screen::SetSize(W, H);
        world.scene.CreateGameObject("camera").AddComponent<Engine::Camera>().SetBackgroundColor(Background);
        Engine::Graphics::SetRenderTarget(nullptr);
    }
    void TearDown() override {
        Engine::Input::Reset();
        RenderEnvironment::context()->Resize(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight);
        HudTest::TearDown();
    }

    // One frame drawn and read back into `pixels` (kept as <shot>.png under PD_UI_SHOTS).
    void Render(const std::string& shot) {
        pipeline.Prepare(world.scene);
        world.Step();
        pixels = Engine::Graphics::ReadPixels32(nullptr, Engine::Rect(0, 0, W, H));
        if (const char* dir = std::getenv("PD_UI_SHOTS")) {
            Engine::ScreenCapture::CaptureToPng(nullptr, std::filesystem::path(dir) / (shot + ".png"));
        }
    }
    Engine::Color32 At(int x, int y) const { return pixels[static_cast<size_t>(y * W + x)]; }

    // A whole tap at a point of the screen (pixels from the bottom left): down in one frame, up in the next.
    void Tap(const glm::vec2& at) {
        Engine::Input::PostTouch(0, at.x, at.y, Engine::TouchEventKind::Down);
        world.Step();
        Engine::Input::PostTouch(0, at.x, at.y, Engine::TouchEventKind::Up);
        world.Step();
    }
    // On a screen-space canvas world coordinates are screen pixels.
    void TapOn(const Engine::Transform& element) { Tap(glm::vec2(element.position())); }

    static bool Ink(const Engine::Color32& c) { return c.r < 90 && c.g < 80 && c.b < 100; }
    static bool Orange(const Engine::Color32& c) { return c.r > 220 && c.g > 140 && c.g < 210 && c.b < 120; }
};
