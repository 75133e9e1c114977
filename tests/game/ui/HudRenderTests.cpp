#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/render/RenderFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/GameObject.h"
#include "HudFixture.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/IProgressBar.h"

using namespace Engine;

namespace {

// The HUD panels drawn from their templates over a plain background on a 540 x 960 screen (half the
// reference resolution).
class HudRenderTest : public HudTest {
protected:
    static constexpr int W = 540;
    static constexpr int H = 960;
    static constexpr Color Background{0.8f, 0.9f, 1.0f, 1.0f};
    RenderPipeline pipeline{world.loop};
    std::vector<Color32> pixels;

    void SetUp() override {
        ASSERT_NE(RenderEnvironment::context(), nullptr) << RenderEnvironment::failure();
        HudTest::SetUp();
        RenderEnvironment::context()->Resize(W, H);
        Screen::SetSize(W, H);
        GameObject& go = world.scene.CreateGameObject("camera");
        auto& camera = go.AddComponent<Camera>();
        camera.SetBackgroundColor(Background);
        Graphics::SetRenderTarget(nullptr);
    }
    void TearDown() override {
        RenderEnvironment::context()->Resize(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight);
        HudTest::TearDown();
    }
    void Render() {
        pipeline.Prepare(world.scene);
        world.Step();
        pixels = Graphics::ReadPixels32(nullptr, Rect(0, 0, W, H));
        // PD_UI_SHOTS=dir keeps a picture to look at.
        if (const char* dir = std::getenv("PD_UI_SHOTS")) {
            ScreenCapture::CaptureToPng(nullptr, std::filesystem::path(dir) / "hud.png");
        }
    }
    // Pixels in rows [y0, y1) (from the bottom) that match `test`.
    template <class Test>
    int Count(int y0, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < W; ++x) {
                n += test(pixels[static_cast<size_t>(y * W + x)]) ? 1 : 0;
            }
        }
        return n;
    }
    static bool Ink(const Color32& c) { return c.r < 90 && c.g < 80 && c.b < 100; }
    static bool Green(const Color32& c) { return c.g > 170 && c.r < 180 && c.b < 180; }
    static bool Orange(const Color32& c) { return c.r > 220 && c.g > 140 && c.g < 210 && c.b < 120; }
};

TEST_F(HudRenderTest, LevelTextButtonsBarAndNextButtonShow) {
    factory.SpawnRoot();
    factory.GetLevelUI().SetLevel(7);
    GameUI::Interfaces::IProgressBar& bar = factory.GetProgressBar();
    bar.SetTarget(4);
    bar.SetProgress(2);
    factory.GetNextButton();
    Run(1.0);
    Render();
    // The top eighth holds "Level 7" and the two dark icons; the bar's green fill lies below it; the
    // orange next button near the bottom.
    EXPECT_GT(Count(H * 7 / 8, H, Ink), 1500);
    EXPECT_GT(Count(H * 3 / 4, H * 7 / 8, Green), 1500);
    EXPECT_EQ(Count(H * 3 / 4, H, Orange), 0);
    EXPECT_GT(Count(0, H / 4, Orange), 10000);
    EXPECT_EQ(Count(H / 4, H * 3 / 4, [](const Color32& c) { return !(c == Color32::FromColor(Background)); }), 0);
}

}  // namespace
