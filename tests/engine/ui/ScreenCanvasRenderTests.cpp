/*
 * Renders a screen-space canvas through the pipeline and checks the result by reading pixels back.
 * SetUp builds the canvas, button and label in the inherited world, and Render runs one frame and
 * stores the screen in `pixels`, which Px and LabelPixels then look at. Posted touches take effect
 * in the next Render, so a test posts first, renders, and then checks. The last part sends the
 * camera to a texture, where the UI must not appear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/PipelineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

using namespace Engine;

namespace {

// The pipeline's camera drawing to the 64 x 48 screen, and a screen-space canvas laid out for 128 x 96
// (so half a pixel per canvas unit) with a red button in its middle, 100 x 60 units (pixels 7..57 x
// 9..39), labelled in white.
class ScreenCanvasRenderTest : public PipelineTest {
protected:
    static constexpr int W = RenderEnvironment::ScreenWidth;
    static constexpr int H = RenderEnvironment::ScreenHeight;
    // Both systems hook into the inherited world's loop; as members of the derived class they are
    // destroyed before it.
    InputSystem input{world.loop};
    EventSystem events{world.loop};
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    Text* label = nullptr;
    std::vector<Color32> pixels;

    void SetUp() override {
        PipelineTest::SetUp();
        Input::Reset();
        Application::SetAssetsPath(PD_ASSETS_DIR);
        Screen::SetSize(W, H);
        camera->SetTargetTexture(nullptr, {0, 0});
        GameObject& root = world.scene.CreateGameObject("canvas");
        root.AddComponent<RectTransform>();
        canvas = &root.AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::ScreenSpaceOverlay);
        canvas->SetReferenceResolution({128, 96});
        GameObject& b = world.scene.CreateGameObject("button", &root.transform());
        b.AddComponent<RectTransform>().SetSizeDelta({100, 60});
        b.AddComponent<Image>().SetColor(Color(1, 0, 0, 1));
        button = &b.AddComponent<Button>();
        ColorBlock colors;
        // Just the pressed colour is set here; the block's other colours keep their defaults,
        // under which the face shows as pure red.
        colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
        button->SetColors(colors);
        GameObject& t = world.scene.CreateGameObject("label", &b.transform());
        auto& rt = t.AddComponent<RectTransform>();
        // Stretched over the button, so centring the text in its own rectangle also centres it on
        // the face.
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        rt.SetSizeDelta({0, 0});
        label = &t.AddComponent<Text>();
        label->SetText("OK");
        label->SetFontSize(40);
        label->SetAlignment({HorizontalAlignment::Center, VerticalAlignment::Middle});
    }
    void TearDown() override {
        Input::Reset();
        PipelineTest::TearDown();
    }

    // Prepare comes before the step and the read-back after it, so `pixels` shows the frame that
    // has just run. A null target reads the screen.
    void Render() {
        pipeline.Prepare(world.scene);
        world.Step();
        pixels = Graphics::ReadPixels32(nullptr, Rect(0, 0, W, H));
    }
    Color32 Px(int x, int y) const { return At(pixels, x, y, W); }
    // Pixels of the button's face that the label made light.
    int LabelPixels() const {
        int n = 0;
        for (int y = 10; y < 39; ++y) {
            for (int x = 8; x < 57; ++x) {
                // Green tells the label from the face: red has 0 and white has 255, so a blended
                // edge pixel counts when it is more than about half label.
                n += Px(x, y).g > 128 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(ScreenCanvasRenderTest, AButtonAndItsLabelDrawOverThePictureAndTintWhilePressed) {
    Render();
    EXPECT_EQ(Px(9, 11), Color32(255, 0, 0, 255)) << Describe(Px(9, 11));
    EXPECT_EQ(Px(55, 37), Color32(255, 0, 0, 255)) << Describe(Px(55, 37));
    // Both points lie outside the button's 7..57 x 9..39: x 4 is to its left and y 43 is beyond
    // its far edge.
    EXPECT_TRUE(IsBackground(Px(4, 24))) << Describe(Px(4, 24));
    EXPECT_TRUE(IsBackground(Px(32, 43))) << Describe(Px(32, 43));
    const int lit = LabelPixels();
    EXPECT_GT(lit, 20) << "the label shows";
    // The scanned area is 49 x 29 = 1421 pixels, so a label filling the face with light would fail
    // here.
    EXPECT_LT(lit, 600);
    // The label is centred: about as much of it left of the middle as right of it.
    int left = 0;
    for (int y = 10; y < 39; ++y) {
        for (int x = 8; x < 32; ++x) {
            left += Px(x, y).g > 128 ? 1 : 0;
        }
    }
    // The two halves may differ by 30% of the lit pixels, as the letters are not mirror images:
    // with 200 lit, 80 against 120 passes.
    EXPECT_NEAR(left, lit - left, lit * 0.3);

    Input::PostTouch(0, 32, 24, TouchEventKind::Down);
    Render();
    // Full red times the pressed colour's 0.5 is 127.5, hence the tolerance for rounding.
    EXPECT_NEAR(Px(9, 11).r, 128, 2) << "pressed tint";
    EXPECT_EQ(Px(9, 11).g, 0);
    EXPECT_EQ(label->tint(), Color::White()) << "only the target graphic is tinted";
    int clicks = 0;
    // Added while the button is already held, so the one click counted comes from the release.
    button->onClick() += [&] { ++clicks; };
    Input::PostTouch(0, 32, 24, TouchEventKind::Up);
    Render();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Px(9, 11), Color32(255, 0, 0, 255));

    // Drawn to a texture, the camera leaves the screen-space UI out.
    camera->SetTargetTexture(&target, {Size, Size});
    pipeline.Prepare(world.scene);
    world.Step();
    const std::vector<Color32> off = target.ReadPixels32();
    EXPECT_EQ(CountNotBackground(off), 0);
}

}  // namespace
