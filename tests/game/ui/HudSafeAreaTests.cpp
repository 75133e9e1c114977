// The HUD keeps inside the screen's safe area (below a notch, clear of rounded corners) on every phone
// shape, the store screenshots' sizes with their insets among them, and the framed card stays clear of it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HudFixture.h"
#include "engine/core/JsonFile.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/paintings/CardFraming.h"
#include "game/ui/LevelUI.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/SafeArea.h"

using CoreMechanic::Paintings::CardFraming;
using nlohmann::json;

namespace {

// `name` is relative to the assets directory, so the tests read the same files as the game rather
// than copies of their numbers.
json Asset(const std::string& name) {
    return Engine::JsonFile::Read(std::string(PD_ASSETS_DIR) + "/" + name);
}

// Reads the first two elements of a JSON array as x and y; the array must hold at least two
// numbers.
glm::vec2 Pair(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

// `size` and `safe` are in pixels, with `safe` measured from the bottom left, so a notch shows as
// `safe.yMax()` falling short of `size.y`.
struct Shape {
    std::string name;
    glm::vec2 size;
    Engine::Rect safe;
};

// The store screenshots' sizes, each with the safe area it is rendered with.
std::vector<Shape> StoreShapes() {
    std::vector<Shape> shapes;
    const json sizes = Asset("configs/ScreenShotSizes.json");
    for (const json& e : sizes["ScreenShotSizes"]) {
        const glm::vec2 size = Pair(e["Size"]);
        Engine::Rect safe(0.0f, 0.0f, size.x, size.y);
        // An entry without the flag counts as having no insets and keeps the whole screen; the
        // coefficients are read only when the flag is true, so other entries may omit them.
        if (e.value("UseSafeArea", false)) {
            const json& k = e["SafeAreaKoefficient"];
            // The four coefficients are x, y, width and height as fractions of the screen: 0,
            // 0.05, 1, 0.85 on 1000 x 2000 would give x 0, y 100, width 1000, height 1700.
            safe = Engine::Rect(k[0].get<float>() * size.x, k[1].get<float>() * size.y, k[2].get<float>() * size.x,
                                k[3].get<float>() * size.y);
        }
        shapes.push_back({e["Name"].get<std::string>(), size, safe});
    }
    return shapes;
}

// Puts a camera set up from the game's own template next to the HUD, so widgets and framed card
// can be compared in the same screen pixels.
class HudSafeAreaTest : public HudTest {
protected:
    Engine::Camera* camera = nullptr;
    CardFraming* framing = nullptr;

    // The main camera as its template makes it, with its framing.
    void SetUp() override {
        HudTest::SetUp();
        // Being const, the JSON cannot gain missing keys on access, so every key read below has to
        // exist in the template.
        const json cam = Asset("templates/MainCamera.json");
        Engine::GameObject& go = world.scene.CreateGameObject("camera");
        go.transform().SetPosition({cam["position"][0], cam["position"][1], cam["position"][2]});
        go.transform().SetEulerAngles({cam["rotation"][0], cam["rotation"][1], cam["rotation"][2]});
        camera = &go.AddComponent<Engine::Camera>();
        camera->SetFieldOfView(cam["fieldOfView"]);
        camera->SetFitWidthAspect(cam["fitWidthAspect"]);
        camera->SetClipPlanes(cam["near"], cam["far"]);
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
    void TearDown() override {
        // The override is static and would outlive this test, leaving the last shape's size to
        // whichever test runs next.
        Engine::Camera::OverrideScreenSize(std::nullopt);
        HudTest::TearDown();
    }

    // The bounding box of the element's four corners, found by minimum and maximum so that their
    // order does not matter. The element must have a RectTransform, as the pointer is used
    // unchecked.
    static Engine::Rect ScreenRect(const Engine::Transform& t) {
        std::array<glm::vec3, 4> c;
        t.gameObject().GetComponent<Engine::RectTransform>()->GetWorldCorners(c);
        glm::vec2 lo(c[0]);
        glm::vec2 hi(c[0]);
        for (const glm::vec3& p : c) {
            lo = glm::min(lo, glm::vec2(p));
            hi = glm::max(hi, glm::vec2(p));
        }
        return Engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
};

TEST_F(HudSafeAreaTest, TheHudLiesInTheSafeAreaAndTheCardClearOfItOnEveryShape) {
    std::vector<Shape> shapes = StoreShapes();
    bool notched = false;
    // Checked before the handmade shapes are added, so only the store's own data can satisfy it;
    // the margin of one pixel keeps rounding from passing as a notch.
    for (const Shape& s : shapes) {
        notched = notched || s.safe.yMax() < s.size.y - 1.0f;
    }
    ASSERT_TRUE(notched) << "the store sizes describe phones with a notch";
    shapes.push_back({"1080x2400, punch hole", {1080, 2400}, {0, 0, 1080, 2300}});
    // Rects are x, y, width, height: 102 + 2289 = 2391, which leaves 141 pixels at the top of
    // 2532.
    shapes.push_back({"1170x2532, notch and home bar", {1170, 2532}, {0, 102, 1170, 2289}});
    // 141 + 2250 = 2391, so 141 pixels are lost on either side, while 63 + 1107 = 1170 reaches the
    // top edge.
    shapes.push_back({"2532x1170, landscape notch", {2532, 1170}, {141, 63, 2250, 1107}});

    factory.SpawnRoot();
    auto& level = dynamic_cast<GameUI::LevelUI&>(factory.GetLevelUI());
    auto& bar = dynamic_cast<GameUI::ProgressBar&>(factory.GetProgressBar());
    const std::vector<const Engine::Transform*> widgets = {
        level.transform().Find("LevelText"), level.transform().Find("SettingsButton"),
        level.transform().Find("RestartButton"), &bar.transform()};
    for (const Engine::Transform* w : widgets) {
        ASSERT_NE(w, nullptr);
    }
    // The canvas sits on the parent of the level UI.
    auto* canvas = level.transform().parent()->gameObject().GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // One after another, as the store screenshots change the screen under a running game.
    for (const Shape& s : shapes) {
        const auto w = static_cast<int>(s.size.x);
        const auto h = static_cast<int>(s.size.y);
        // Size, camera override and safe area are all set before the step, so the layout and the
        // framing read afterwards belong to this shape and not the previous one.
        Engine::Screen::SetSize(w, h);
        Engine::Camera::OverrideScreenSize(glm::ivec2(w, h));
        Engine::Screen::SetSafeArea(s.safe);
        world.Step(2);
        canvas->UpdateScreenLayout();  // as drawing the frame does
        const Engine::Rect card = framing->ProjectedCard(*camera);
        for (const Engine::Transform* widget : widgets) {
            const Engine::Rect r = ScreenRect(*widget);
            const std::string what = s.name + ", " + widget->gameObject().name();
            // Half a pixel of slack on each side absorbs rounding in the layout.
            EXPECT_GE(r.xMin(), s.safe.xMin() - 0.5f) << what;
            EXPECT_LE(r.xMax(), s.safe.xMax() + 0.5f) << what;
            EXPECT_GE(r.yMin(), s.safe.yMin() - 0.5f) << what;
            EXPECT_LE(r.yMax(), s.safe.yMax() + 0.5f) << what << ": top " << r.yMax() << " under the notch at "
                                                     << s.safe.yMax();
            EXPECT_FALSE(card.Overlaps(r)) << what << ": card top " << card.yMax() << ", widget bottom " << r.yMin();
        }
    }
}

// Maps anchors on a 1000 x 2000 screen: y becomes (100 + y * 1700) / 2000, so 0 gives 0.05 and 1
// gives 0.9, while x is unchanged because the safe area spans the full width.
TEST(SafeAreaAnchorsMap, AuthoredAnchorsBecomeFractionsOfTheSafeArea) {
    const struct {
        glm::vec2 min, max;
        glm::vec2 expectedMin, expectedMax;
    } cases[] = {
        {{0, 0}, {1, 1}, {0.0f, 0.05f}, {1.0f, 0.9f}},      // stretched: the safe area itself
        {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.9f}, {0.5f, 0.9f}},  // top-centre: the safe area's top
        {{0, 1}, {0, 1}, {0.0f, 0.9f}, {0.0f, 0.9f}},
    };
    const Engine::Rect safe(0.0f, 100.0f, 1000.0f, 1700.0f);  // of a 1000 x 2000 screen
    for (const auto& c : cases) {
        // Map rewrites the anchors in place, so it gets copies of the constant table's values.
        glm::vec2 lo = c.min;
        glm::vec2 hi = c.max;
        GameUI::SafeAreaAnchors::Map({1000.0f, 2000.0f}, safe, lo, hi);
        EXPECT_NEAR(lo.x, c.expectedMin.x, 1e-6f);
        EXPECT_NEAR(lo.y, c.expectedMin.y, 1e-6f);
        EXPECT_NEAR(hi.x, c.expectedMax.x, 1e-6f);
        EXPECT_NEAR(hi.y, c.expectedMax.y, 1e-6f);
    }
}

}  // namespace
