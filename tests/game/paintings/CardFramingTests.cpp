// The card and the HUD share the screen without overlapping on every screen shape; phones get a wide card.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Screen.h"
#include "game/paintings/CardFraming.h"
#include "support/TestWorld.h"

using CoreMechanic::Paintings::CardFraming;
using nlohmann::json;

namespace {

// The name may include a subfolder, as in "UI/Canvas.json". Reading the shipped templates makes
// the tests follow the layout data instead of a copy of it.
json Template(const std::string& name) {
    return Engine::JsonFile::Read(std::string(PD_ASSETS_DIR) + "/templates/" + name);
}

// The array must have at least two numbers: the index operator of a const json does not check its
// bounds.
glm::vec2 Pair(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

class CardFramingTest : public ::testing::Test {
protected:
    TestWorld world;
    // Both pointers refer to components on an object in the world's scene. The fixture does not
    // own them, and they are set anew for each test.
    Engine::Camera* camera = nullptr;
    CardFraming* framing = nullptr;

    // The main camera as its template makes it, with its framing.
    void SetUp() override {
        const json cam = Template("MainCamera.json");
        Engine::GameObject& go = world.scene.CreateGameObject("camera");
        go.transform().SetPosition({cam["position"][0], cam["position"][1], cam["position"][2]});
        go.transform().SetEulerAngles({cam["rotation"][0], cam["rotation"][1], cam["rotation"][2]});
        camera = &go.AddComponent<Engine::Camera>();
        camera->SetFieldOfView(cam["fieldOfView"]);
        camera->SetFitWidthAspect(cam["fitWidthAspect"]);
        camera->SetClipPlanes(cam["near"], cam["far"]);
        // Reading an absent key of a const json is undefined, so every key used here has to be
        // present in the template.
        const json& f = cam["framing"];
        CardFraming::Settings s;
        s.cardCenter = {f["cardCenter"][0], f["cardCenter"][1], f["cardCenter"][2]};
        s.cardSize = Pair(f["cardSize"]);
        s.hudHeight = f["hudHeight"];
        s.referenceResolution = Pair(f["referenceResolution"]);
        s.matchWidthOrHeight = f["matchWidthOrHeight"];
        s.widthFraction = f["widthFraction"];
        s.gap = f["gap"];
        framing = &go.AddComponent<CardFraming>();
        framing->Configure(s);
    }
    // The screen size override and the safe area are static state that would carry over into later
    // tests of the same process. GoogleTest calls this even after a failed assertion.
    void TearDown() override {
        Engine::Camera::OverrideScreenSize(std::nullopt);
        Engine::Screen::ResetSafeArea();
    }
};

TEST_F(CardFramingTest, FramingDataMatchesTheCardTheHudAndTheCanvasScaler) {
    // The framing repeats what other templates lay out; a change there must show here.
    const json card = Template("PaintingCanvas.json");
    const float margin = card["card"]["margin"];
    // The margin lies on both sides of each axis: a size of 4 with a margin of 0.5 gives 5.
    const glm::vec2 size = Pair(card["size"]) + glm::vec2(2.0f * margin);
    EXPECT_NEAR(framing->settings().cardSize.x, size.x, 1e-4f);
    EXPECT_NEAR(framing->settings().cardSize.y, size.y, 1e-4f);
    const json canvas = Template("UI/Canvas.json");
    EXPECT_EQ(framing->settings().referenceResolution, Pair(canvas["referenceResolution"]));
    EXPECT_FLOAT_EQ(framing->settings().matchWidthOrHeight, canvas["matchWidthOrHeight"].get<float>());
    // The HUD's lowest edge below the top, in reference units: the progress bar (top-anchored, pivot at
    // its top) and the level row's buttons (centred on their position).
    const json bar = Template("UI/ProgressBar.json");
    // Positions go negative downwards from the top. With its pivot at the top, a bar at -100 that
    // is 40 high ends at 140; a button centred at -100 with the same height ends at 120.
    const float barBottom = -bar["position"][1].get<float>() + bar["size"][1].get<float>();
    const json level = Template("UI/LevelUI.json");
    const json& button = level["settingsButton"];
    const float buttonBottom = -button["position"][1].get<float>() + button["size"][1].get<float>() * 0.5f;
    const json& text = level["levelText"];
    const float textBottom = -text["position"][1].get<float>() + text["size"][1].get<float>();
    // A lower bound only: the reserved band may be taller than the elements need, but none of them
    // may reach below it.
    EXPECT_GE(framing->settings().hudHeight, std::max({barBottom, buttonBottom, textBottom}));
}

TEST_F(CardFramingTest, CardAndHudNeverOverlapAndPhonesGetAWideCard) {
    struct Case {
        int w;
        int h;
        float safeTop;  // of the height, covered by a notch (0: none)
        bool phone;
    };
    // The phone cases are 9:16 or narrower, from 0.5625 for 540 x 960 down to 0.45 for 1080 x
    // 2400. The others run from 0.625 for 1600 x 2560 up to 1.78 for 1280 x 720.
    const Case cases[] = {
        {540, 960, 0.0f, true},      {1080, 1920, 0.0f, true},   {1080, 2400, 0.04f, true},
        {1284, 2778, 0.037f, true},  {1242, 2688, 0.038f, true}, {1536, 2048, 0.0f, false},
        {1280, 720, 0.0f, false},    {800, 600, 0.0f, false},    {2048, 1536, 0.0f, false},
        {1600, 2560, 0.0f, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        const glm::vec2 screen(static_cast<float>(c.w), static_cast<float>(c.h));
        // The camera and the UI screen are told their size separately, and both must agree before
        // the step, or the card and the HUD would be laid out for different screens.
        Engine::Camera::OverrideScreenSize(glm::ivec2(c.w, c.h));
        Engine::Screen::SetSize(c.w, c.h);
        // The rectangle starts at the bottom, so a notch shortens it from above: 0.04 of 2400
        // takes 96 pixels and leaves yMax at 2304.
        const Engine::Rect safe(0.0f, 0.0f, screen.x, screen.y * (1.0f - c.safeTop));
        Engine::Screen::SetSafeArea(safe);
        world.Step();  // the framing follows the new screen by itself
        const Engine::Rect hud = framing->HudRect(screen, safe);
        const Engine::Rect card = framing->ProjectedCard(*camera);
        EXPECT_LE(hud.yMin(), safe.yMax() - framing->settings().hudHeight * 0.25f) << what << ": below the notch";
        EXPECT_FALSE(card.Overlaps(hud)) << what << ": card top " << card.yMax() << ", HUD bottom " << hud.yMin();
        // Half a pixel of slack allows for rounding in the projection.
        EXPECT_GE(card.xMin(), -0.5f) << what;
        EXPECT_LE(card.xMax(), screen.x + 0.5f) << what;
        EXPECT_GE(card.yMin(), -0.5f) << what;
        if (c.phone) {
            EXPECT_GE(card.width / screen.x, 0.85f) << what;
        } else {
            // Width or height limits it: one of the two is nearly used up.
            const float byWidth = card.width / screen.x;
            // The free height runs from the bottom of the safe area to the HUD's lower edge. A
            // card using little of both width and height fails, as it could have been larger.
            const float byHeight = card.height / (hud.yMin() - safe.yMin());
            EXPECT_TRUE(byWidth >= 0.85f || byHeight >= 0.85f) << what << ": " << byWidth << " of the width, "
                                                               << byHeight << " of the free height";
        }
    }
}

}  // namespace
