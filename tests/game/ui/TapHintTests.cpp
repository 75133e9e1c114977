// The first level's pointing hand: shown on level 1 only, at the point its finder gives (following it), and
// gone for good at the first tap.
#include "game/ui/TapHint.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <glm/geometric.hpp>

#include "PanelFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/dudes/IClickable.h"

using namespace PanelTesting;
using GameUI::TapHint;

namespace {

// A tapped thing; the hint only counts that a tap came.
struct Thing final : CoreMechanic::Dudes::IClickable {
    const std::function<void()>& OnHandled() const override { return handled; }
    CoreMechanic::Dudes::ClickHandleStrategy Handle(const Engine::Color&) override {
        return CoreMechanic::Dudes::ClickHandleStrategy::None;
    }
    Engine::Color Color() const override { return Engine::Color::White(); }
    glm::vec3 Position() const override { return glm::vec3(0.0f); }
    glm::vec3 Direction() const override { return glm::vec3(0.0f, 0.0f, 1.0f); }
    std::function<void()> handled = [] {};
};

class TapHintTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        GameUI::RegisterTapHintTemplate(templates);
        camera = &world.scene.CreateGameObject("Camera").AddComponent<Engine::Camera>();
        camera->transform().SetPosition({0.0f, 0.0f, -10.0f});
    }

    // The hint made from the shipped template, watching `clicked` with a finder that points at `target`.
    TapHint& Make() {
        Engine::GameObject& root = Open(TapHint::TemplateName);
        TapHint* hint = root.GetComponent<TapHint>();
        EXPECT_NE(hint, nullptr);
        EXPECT_FALSE(hint->IsShown()) << "without the game's services the hand stays hidden";
        hint->Watch(clicked, prefs, [this] { return target; });
        return *hint;
    }

    // The hand's fingertip lies on the target's screen point, give or take its dip.
    void ExpectPointingAt(const TapHint& hint, const glm::vec3& point) {
        const glm::vec3 screen = camera->WorldToScreenPoint(point);
        ASSERT_GT(screen.z, 0.0f);
        const glm::vec3 tip = hint.hand->transform().position();
        EXPECT_LE(glm::distance(glm::vec2(tip), glm::vec2(screen)), hint.bobDistance + 0.5f)
            << tip.x << "," << tip.y << " for " << screen.x << "," << screen.y;
    }

    Engine::Camera* camera = nullptr;
    Engine::Event<CoreMechanic::Dudes::IClickable&> clicked;
    std::optional<glm::vec3> target;
    Thing thing;
};

TEST_F(TapHintTest, OnTheFirstLevelTheHandFollowsTheDudeUntilTheFirstTapAndNeverComesBack) {
    TapHint& hint = Make();  // a fresh player: no level counter stored, level 1
    world.Step();
    EXPECT_FALSE(hint.IsShown()) << "nothing worth tapping yet";

    target = glm::vec3(-1.0f, 0.5f, 0.0f);
    world.Step();
    ASSERT_TRUE(hint.IsShown());
    ExpectPointingAt(hint, *target);
    EXPECT_FALSE(hint.hand->gameObject().GetComponent<Engine::Image>()->raycastTarget()) << "takes no press";

    target = glm::vec3(2.0f, -1.0f, 0.0f);  // the dude walks on
    world.Step(20);
    EXPECT_TRUE(hint.IsShown());
    ExpectPointingAt(hint, *target);

    clicked.Invoke(thing);
    world.Step();
    EXPECT_TRUE(hint.Tapped());
    EXPECT_FALSE(hint.IsShown());
    world.Step(120);  // still a dude worth tapping, still level 1: gone for good
    EXPECT_FALSE(hint.IsShown());
}

TEST_F(TapHintTest, LaterLevelsShowNoHand) {
    for (const int level : {2, 7}) {
        SCOPED_TRACE(level);
        prefs.SetInt("PaintingsCollected", level);
        TapHint& hint = Make();
        target = glm::vec3(0.0f);
        world.Step(10);
        EXPECT_FALSE(hint.IsShown());
        Engine::GameObject::Destroy(hint.gameObject());
        world.Step();
    }
    // A damaged counter reads as level 1, as the HUD shows it.
    prefs.SetInt("PaintingsCollected", -5);
    TapHint& hint = Make();
    world.Step();
    EXPECT_TRUE(hint.IsShown());
}

}  // namespace
