/*
 * Checks how the applier turns the screen's safe area into the anchors of a RectTransform when its
 * object is enabled. The fixture sets the screen and the safe area, builds an inactive object with
 * known anchors, sets the multipliers and then activates it; the tests read the anchors
 * afterwards. Screen and camera sizes are static state, so each test puts them back when it ends.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "support/TestWorld.h"
#include "tools/screenshots/SafeAreaApplier.h"

using namespace Corvane::ScreenshotMaker;
using Engine::Rect;

namespace {

class SafeAreaApplierTest : public ::testing::Test {
protected:
    TestWorld world;
    // Read while the fixture is constructed, before a test body can change the size.
    glm::ivec2 savedScreen = Engine::Camera::ScreenSize();

    void TearDown() override {
        Engine::Screen::ResetSafeArea();
        Engine::Camera::SetScreenSize(savedScreen.x, savedScreen.y);
    }

    // Brace order is left, right, top, bottom. 1 counts an inset in full, 0 ignores it, and {}
    // leaves all four at 1.
    struct Multipliers {
        float left = 1.0f, right = 1.0f, top = 1.0f, bottom = 1.0f;
    };

    // An element with authored anchors and an applier, enabled on a screen with this safe area.
    Engine::RectTransform& Enable(glm::ivec2 screen, const Rect& safeArea, Multipliers m) {
        Engine::Screen::SetSize(screen.x, screen.y);
        Engine::Screen::SetSafeArea(safeArea);
        Engine::GameObject& go = world.scene.CreateGameObject("panel", nullptr, /*active=*/false);
        auto& rect = go.AddComponent<Engine::RectTransform>();
        rect.SetAnchorMin({0.2f, 0.3f});
        rect.SetAnchorMax({0.6f, 0.7f});
        auto& applier = go.AddComponent<SafeAreaApplier>();
        applier.SetLeftNotSafeAreaMultiplier(m.left);
        applier.SetRightNotSafeAreaMultiplier(m.right);
        applier.SetTopNotSafeAreaMultiplier(m.top);
        applier.SetBottomNotSafeAreaMultiplier(m.bottom);
        go.SetActive(true);
        return rect;
    }
};

TEST_F(SafeAreaApplierTest, InsetsScaledByTheMultipliersBecomeTheAnchors) {
    struct Case {
        const char* what;
        Rect safeArea;
        Multipliers multipliers;
        glm::vec2 min, max;
    };
    // On 1080x2400, the area {0, 100, 1080, 2000} leaves 100 below and 300 above: the minimum y is
    // 100 / 2400 = 0.041667 and the maximum y is 1 - 300 / 2400 = 0.875. Half the top counts 150,
    // which gives 0.9375. At the sides 54 / 1080 = 0.05.
    const Case cases[] = {
        {"notch and bar", {0, 100, 1080, 2000}, {}, {0.0f, 0.041667f}, {1.0f, 0.875f}},
        {"top ignored", {0, 100, 1080, 2000}, {1, 1, 0, 1}, {0.0f, 0.041667f}, {1.0f, 1.0f}},
        {"bottom ignored", {0, 100, 1080, 2000}, {1, 1, 1, 0}, {0.0f, 0.0f}, {1.0f, 0.875f}},
        {"half the top", {0, 100, 1080, 2000}, {1, 1, 0.5f, 1}, {0.0f, 0.041667f}, {1.0f, 0.9375f}},
        {"sides, right ignored", {54, 0, 972, 2400}, {1, 0, 1, 1}, {0.05f, 0.0f}, {1.0f, 1.0f}},
        {"sides", {54, 0, 972, 2400}, {}, {0.05f, 0.0f}, {0.95f, 1.0f}},
    };
    for (const Case& c : cases) {
        Engine::RectTransform& rect = Enable({1080, 2400}, c.safeArea, c.multipliers);
        EXPECT_NEAR(rect.anchorMin().x, c.min.x, 1e-5f) << c.what;
        EXPECT_NEAR(rect.anchorMin().y, c.min.y, 1e-5f) << c.what;
        EXPECT_NEAR(rect.anchorMax().x, c.max.x, 1e-5f) << c.what;
        EXPECT_NEAR(rect.anchorMax().y, c.max.y, 1e-5f) << c.what;
    }
}

TEST_F(SafeAreaApplierTest, WholeScreenLeavesTheAuthoredAnchors) {
    struct Case {
        const char* what;
        Rect safeArea;
        Multipliers multipliers;
    };
    const Case cases[] = {
        {"no insets", {0, 0, 1080, 2400}, {}},
        // Every inset ignored: the applied rectangle is the whole screen again.
        {"insets, all multipliers 0", {0, 100, 1080, 2000}, {0, 0, 0, 0}},
    };
    // Compared exactly, since the applier must not write at all here; anchors of {0, 0} and {1, 1}
    // would be wrong too.
    for (const Case& c : cases) {
        Engine::RectTransform& rect = Enable({1080, 2400}, c.safeArea, c.multipliers);
        EXPECT_EQ(rect.anchorMin(), glm::vec2(0.2f, 0.3f)) << c.what;
        EXPECT_EQ(rect.anchorMax(), glm::vec2(0.6f, 0.7f)) << c.what;
    }
}

// The object is created active, so the applier is enabled as it is added. The capture has to exist
// before that to see the warning.
TEST_F(SafeAreaApplierTest, WithoutARectTransformItWarnsAndLeavesTheObjectAlone) {
    Engine::LogCapture log;
    Engine::Screen::SetSize(1080, 2400);
    Engine::Screen::SetSafeArea({0, 100, 1080, 2000});
    Engine::GameObject& go = world.scene.CreateGameObject("bare");
    go.AddComponent<SafeAreaApplier>();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "no RectTransform"), 1u);
    EXPECT_EQ(go.GetComponent<Engine::RectTransform>(), nullptr);
}

}  // namespace
