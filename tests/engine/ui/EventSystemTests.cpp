/*
 * Drives pointer input through a small UI scene and checks which component receives it, when a
 * press becomes a click, and how canvases map to screen pixels. The shared setup puts a button on
 * a full-screen panel: the panel's recorder writes to a log while the button raises a counter, so
 * a test can tell which of the two took a press. Input posted directly through Input is followed
 * by a world step before its effects are checked. The last test works on Screen alone, whose size
 * and safe area are global state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

using namespace Engine;

namespace {

// Writes every event it gets into a shared log, as "<name> down/up/click".
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    Recorder(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}
    void OnPointerDown(PointerEventData&) override { _log.push_back(_name + " down"); }
    void OnPointerUp(PointerEventData&) override { _log.push_back(_name + " up"); }
    void OnPointerClick(PointerEventData&) override { _log.push_back(_name + " click"); }

private:
    std::string _name;
    // A reference, so that every recorder of a test appends to the same log and the order between
    // them shows. The fixture's log is destroyed before anything its base class owns, so touch it
    // only in the handlers.
    std::vector<std::string>& _log;
};

using Log = std::vector<std::string>;

class EventSystemTest : public UITest {
protected:
    // The button never writes here, so an empty log after pressing it means that the press did not
    // reach the panel as well.
    Log log;

    // A full-screen panel that takes the presses nothing else takes, and a button on it at (300, 500),
    // 200 x 100.
    Button* button = nullptr;
    // Runs on through a test; a test that needs a fresh count sets it back to zero itself.
    int clicks = 0;

    void SetUp() override {
        UITest::SetUp();
        GameObject& panel = Element("panel", {540, 960}, {1080, 1920});
        panel.AddComponent<Image>();
        // The panel is the button's parent, so a press the button did not take would bubble up to
        // this recorder and show in the log.
        panel.AddComponent<Recorder>("panel", log);
        // The position is on the screen even for a nested element: the label test passes this same
        // centre for a child of the button. The button covers x 200..400, y 450..550.
        GameObject& b = Element("button", panel.transform(), {300, 500}, {200, 100});
        b.AddComponent<Image>();
        button = &b.AddComponent<Button>();
        button->onClick() += [this] { ++clicks; };
    }
};

TEST_F(EventSystemTest, APressGoesToTheTopmostRaycastTargetAndBubblesToTheNearestHandler) {
    // A label over the button's middle: its press belongs to the button.
    GameObject& label = Element("label", button->transform(), {300, 500}, {100, 50});
    // The label has no handler of its own, so a press on it has to climb one level to the button.
    label.AddComponent<Text>().SetText("Go");
    Tap({300, 500});
    EXPECT_EQ(clicks, 1);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(log.empty()) << "the panel behind the button got " << log.front();

    Tap({800, 1500});  // the bare panel
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log, (Log{"panel down", "panel up", "panel click"}));
}

TEST_F(EventSystemTest, GraphicsThatAreNoTargetsOrNotLiveLetPressesThrough) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*make)(GameObject& cover);
    };
    const Case cases[] = {
        {"not a raycast target", [](GameObject& c) { c.GetComponent<Image>()->SetRaycastTarget(false); }},
        {"graphic disabled", [](GameObject& c) { c.GetComponent<Image>()->SetEnabled(false); }},
        {"object inactive", [](GameObject& c) { c.SetActive(false); }},
        {"no RectTransform size", [](GameObject& c) { c.GetComponent<RectTransform>()->SetSizeDelta({0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Later in the hierarchy than the button, so on top of it, with a handler of its own.
        GameObject& cover = Element(std::string("cover ") + c.what, {300, 500}, {400, 400});
        cover.AddComponent<Image>();
        cover.AddComponent<Recorder>("cover", log);
        c.make(cover);
        clicks = 0;
        log.clear();
        Tap({300, 500});
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(log.empty());
        // Covers stay in the scene, so each is switched off to keep it from influencing the cases
        // after it.
        cover.SetActive(false);
    }
    // The same cover live catches the press itself.
    GameObject& cover = Element("live cover", {300, 500}, {400, 400});
    // This is the control: if a cover could never catch a press, the cases above would pass for
    // the wrong reason.
    cover.AddComponent<Image>();
    cover.AddComponent<Recorder>("cover", log);
    clicks = 0;
    log.clear();
    Tap({300, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(log, (Log{"cover down", "cover up", "cover click"}));
}

TEST_F(EventSystemTest, AHigherCanvasAndAMaskDecideWhatIsOnTop) {
    // A second canvas sorted above, made before the button: sorting beats hierarchy.
    Canvas& top = MakeCanvas("top", 5);
    GameObject& over = Element("over", top.transform(), {300, 500}, {400, 400});
    over.AddComponent<Image>();
    over.AddComponent<Recorder>("over", log);
    Tap({300, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(log, (Log{"over down", "over up", "over click"}));

    // Inside a mask that leaves only its left half: the right half of it does not catch presses.
    log.clear();
    // The mask spans x 100..300, while the element going into it spans 100..500.
    GameObject& mask = Element("mask", top.transform(), {200, 500}, {200, 400});
    mask.AddComponent<RectMask2D>();
    // Keeping the world position leaves the element where it was, so x 350 is on it and on the
    // button but outside the mask, and x 250 is on all three.
    over.transform().SetParent(&mask.transform(), true);
    Tap({350, 500});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.empty());
    Tap({250, 500});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log, (Log{"over down", "over up", "over click"}));
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverTheSameHandlerAndALiveInteractableButton) {
    // The press picks the handler that the release is compared with, so moving to the panel ends
    // in no click for either of them.
    Down({300, 500});
    MoveTo({800, 1500});
    Up({800, 1500});
    EXPECT_EQ(clicks, 0) << "released over the panel";
    EXPECT_TRUE(log.empty()) << "the panel never had the press";

    // Not interactable: the press stays with the button (the panel does not get it) and does nothing.
    button->SetInteractable(false);
    Tap({300, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(log.empty());
    button->SetInteractable(true);

    // Disabled (or destroyed) while held: no click, no crash.
    Down({300, 500});
    // The handler is still the one that was pressed, but it is no longer live when the release
    // arrives.
    button->SetEnabled(false);
    Up({300, 500});
    EXPECT_EQ(clicks, 0);
    button->SetEnabled(true);
    Down({300, 500});
    GameObject::Destroy(button->gameObject());
    // Destruction is deferred, so this step has to come before the release for the button to be
    // really gone by then.
    world.Step();  // gone at the end of this frame
    Up({300, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(log.empty());
    Tap({300, 500});
    EXPECT_EQ(log, (Log{"panel down", "panel up", "panel click"})) << "with the button gone, the panel is hit";
}

TEST_F(EventSystemTest, TwoFingersAndTheMouseAreSeparatePointers) {
    // Both presses are posted before one step, so they are handled in the same frame, finger 0 on
    // the button and finger 1 on the panel. Finger 1 then completes its click while finger 0 is
    // still held.
    Input::PostTouch(0, 300, 500, TouchEventKind::Down);
    Input::PostTouch(1, 800, 1500, TouchEventKind::Down);
    world.Step();
    Input::PostTouch(1, 800, 1500, TouchEventKind::Up);
    world.Step();
    EXPECT_EQ(log, (Log{"panel down", "panel up", "panel click"}));
    EXPECT_EQ(clicks, 0) << "finger 0 is still down";
    Up({300, 500}, 0);
    EXPECT_EQ(clicks, 1);

    // The move goes first so that the button press lands at this position.
    Input::PostMouseMove(300, 500);
    Input::PostMouseButton(0, true);
    world.Step();
    Input::PostMouseButton(0, false);
    world.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, ButtonTintFollowsPressAndInteractableWithoutTouchingItsColour) {
    Image& image = *button->gameObject().GetComponent<Image>();
    image.SetColor(Color(1, 0, 0, 1));
    ColorBlock colors;
    colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    colors.disabledColor = Color(0.25f, 0.25f, 0.25f, 0.5f);
    button->SetColors(colors);
    // Only the pressed and disabled colours were set, so the normal state is expected to keep a
    // white tint, which leaves the image's own colour as it is.
    EXPECT_EQ(image.tint(), Color::White());
    Down({300, 500});
    EXPECT_EQ(image.tint(), colors.pressedColor);
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Pressed);
    Up({300, 500});
    EXPECT_EQ(image.tint(), Color::White());
    EXPECT_EQ(clicks, 1);
    clicks = 0;
    button->SetInteractable(false);
    EXPECT_EQ(image.tint(), colors.disabledColor);
    EXPECT_EQ(image.color(), Color(1, 0, 0, 1));
    // Pressing from code obeys the interactable flag just as a pointer does.
    button->Press();
    EXPECT_EQ(clicks, 0);
    button->SetInteractable(true);
    EXPECT_EQ(image.tint(), Color::White());
    button->Press();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ScreenCanvasScalesFromItsReferenceResolution) {
    // A 540 x 1200 screen against a 1080 x 1920 layout: 0.5 wide, 0.625 high.
    Screen::SetSize(540, 1200);
    struct Case {
        float match;
        float scale;
    };
    // A match between 0 and 1 blends the two ratios geometrically: sqrt(0.5 * 0.625) is about
    // 0.559, not the average 0.5625.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{1.0f, 0.625f}, Case{0.5f, std::sqrt(0.5f * 0.625f)}}) {
        SCOPED_TRACE(c.match);
        canvas->SetReferenceResolution({1080, 1920});
        canvas->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
        const auto* root = canvas->gameObject().GetComponent<RectTransform>();
        // The root rectangle is the screen measured in canvas units: 1080 x 2400 at scale 0.5, 864
        // x 1920 at scale 0.625.
        EXPECT_NEAR(root->rect().width, 540 / c.scale, 1e-3f);
        EXPECT_NEAR(root->rect().height, 1200 / c.scale, 1e-3f);
    }
    // A stretched child follows; its world corners are screen pixels.
    GameObject& full = world.scene.CreateGameObject("full", &canvas->transform());
    auto& rt = full.AddComponent<RectTransform>();
    rt.SetAnchorMin({0, 0});
    // With no size delta the child fills its anchors exactly, the full width and the lower half:
    // 540 x 600 pixels.
    rt.SetAnchorMax({1, 0.5f});
    rt.SetSizeDelta({0, 0});
    rt.SetAnchoredPosition({0, 0});
    std::array<glm::vec3, 4> corners;
    rt.GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[0].y, 0, 1e-3f);
    EXPECT_NEAR(corners[2].x, 540, 1e-3f);
    EXPECT_NEAR(corners[2].y, 600, 1e-3f);
    // The screen turns: the next step lays the canvas out again, and presses land by pixels.
    full.AddComponent<Image>();
    full.AddComponent<Recorder>("full", log);
    Screen::SetSize(1200, 540);
    // This x lies beyond the old width of 540, so the press only lands if the canvas was laid out
    // for the new size. The scale stays about 0.559, as 1200 x 540 has the same pixel product.
    Tap({1100, 200});
    rt.GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, 1200, 1e-2f);
    EXPECT_NEAR(corners[2].y, 270, 1e-2f);
    EXPECT_EQ(log, (Log{"full down", "full up", "full click"}));
}

TEST_F(EventSystemTest, AWorldCanvasIsHitThroughItsCamera) {
    GameObject& cam = world.scene.CreateGameObject("camera");
    cam.transform().SetPosition({0, 0, -10});
    Camera& camera = cam.AddComponent<Camera>();
    GameObject& go = world.scene.CreateGameObject("world canvas");
    go.AddComponent<RectTransform>().SetSizeDelta({2, 2});  // 2 x 2 units around the origin, facing the camera
    go.AddComponent<Canvas>().SetWorldCamera(&camera);
    go.AddComponent<Image>();
    go.AddComponent<Recorder>("world", log);
    canvas->gameObject().SetActive(false);  // the overlay would cover everything
    Camera* seenBy = nullptr;
    // The camera looks along +Z from z -10, so the middle of the screen shows the origin, the
    // canvas's centre.
    EXPECT_EQ(EventSystem::Raycast({ScreenW / 2.0f, ScreenH / 2.0f}, &seenBy), go.GetComponent<Image>());
    EXPECT_EQ(seenBy, &camera);
    EXPECT_EQ(EventSystem::Raycast({10, 10}), nullptr);
    Tap({ScreenW / 2.0f, ScreenH / 2.0f});
    EXPECT_EQ(log, (Log{"world down", "world up", "world click"}));
}

TEST(ScreenTest, SafeAreaIsTheWholeScreenUntilSetAndStaysAsSet) {
    // Screen outlives the test, so its size is saved here and put back at the end.
    const glm::ivec2 saved{Screen::width(), Screen::height()};
    Screen::ResetSafeArea();
    Screen::SetSize(1080, 2340);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1080, 2340));
    Screen::SetSize(800, 600);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 800, 600)) << "follows the screen";
    // Set while the screen is still 800 x 600, so it is larger than the screen, and yet it must
    // come back neither clamped nor rescaled.
    Screen::SetSafeArea(Rect(0, 100, 1080, 2100));
    Screen::SetSize(1080, 2340);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 100, 1080, 2100));
    // Zero and negative sizes are raised to 1 in each dimension.
    Screen::SetSize(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    Screen::ResetSafeArea();
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1, 1));
    Screen::SetSize(saved.x, saved.y);
}

}  // namespace
