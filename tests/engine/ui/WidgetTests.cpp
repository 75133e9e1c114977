/*
 * Drives toggles, sliders, texts and mesh modifiers in the UITest scene and checks what a user or
 * a listener would notice. Elements are placed by centre and size, the pointer helpers press, move
 * and release at points in the same space, and the assertions read back values, anchors, textures
 * or quads. Listeners append to a local vector, which tells a silent change from a notified one.
 * Quads are checked in local space, where the element's centre is zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "Near.h"
#include "UIFixture.h"
#include "engine/platform/Application.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

using namespace Engine;

namespace {

class WidgetTest : public UITest {};

TEST_F(WidgetTest, ToggleNotifiesOnRealChangesOnlyAndShowsItsMark) {
    GameObject& go = Element("toggle", {540, 960}, {200, 100});
    go.AddComponent<Image>();
    Toggle& toggle = go.AddComponent<Toggle>();
    GameObject& mark = Element("mark", go.transform(), {540, 960}, {50, 50});
    Image& check = mark.AddComponent<Image>();
    // The mark lies over the point the test taps, so it is kept out of raycasts and leaves the tap
    // to the toggle's own image.
    check.SetRaycastTarget(false);
    toggle.SetGraphic(&check);
    std::vector<bool> changes;
    toggle.onValueChanged() += [&](bool on) { changes.push_back(on); };
    EXPECT_FALSE(check.enabled());

    Tap({540, 960});
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(check.enabled());
    toggle.SetIsOn(true);  // no change
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(check.enabled());
    toggle.SetIsOn(true);
    toggle.SetInteractable(false);
    Tap({540, 960});
    EXPECT_TRUE(toggle.isOn()) << "not interactable";
    // One entry comes from the first tap and one from the last SetIsOn(true); the repeated set,
    // the silent set and the tap on the disabled toggle leave none.
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
}

TEST_F(WidgetTest, SliderClampsRoundsAndNotifiesOnlyWhenAsked) {
    GameObject& go = Element("slider", {540, 960}, {400, 40});
    Slider& slider = go.AddComponent<Slider>();
    std::vector<float> changes;
    slider.onValueChanged() += [&](float v) { changes.push_back(v); };
    slider.SetMinValue(2);
    slider.SetMaxValue(10);
    EXPECT_EQ(slider.value(), 2.0f) << "re-clamped into the new range";
    struct Case {
        bool whole;
        float set;
        float expected;
    };
    // Rounding before or after clamping gives the same result here, because both limits are whole:
    // 7.5 gives 8, 9.9 gives 10, and 100 stops at 10.
    const Case cases[] = {{false, 3.3f, 3.3f}, {false, -1, 2}, {false, 11, 10}, {true, 3.3f, 3},
                          {true, 7.5f, 8},     {true, 9.9f, 10}, {true, 100, 10}};
    for (const Case& c : cases) {
        slider.SetWholeNumbers(c.whole);
        // Each case starts from 5, which is whole and inside the range, so neither mode alters it;
        // the clear drops what the mode switch may have reported.
        slider.SetValueWithoutNotify(5);
        changes.clear();
        slider.SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected) << c.set << (c.whole ? " whole" : "");
        EXPECT_TRUE(changes.empty());
        // The value is c.expected at this point, so going to 5 is one change and going back is
        // another: for 7.5 in whole mode the list reads 5, 8.
        slider.SetValue(5);
        slider.SetValue(c.set);
        EXPECT_EQ(changes, (c.expected == 5.0f ? std::vector<float>{} : std::vector<float>{5, c.expected}));
    }
    slider.SetWholeNumbers(false);
    slider.SetValue(6.5f);
    changes.clear();
    slider.SetWholeNumbers(true);  // 6.5 rounds: a change
    EXPECT_EQ(changes.size(), 1u);
    // The span is 10 - 2 = 8, so 6 normalizes to 0.5 and 7 to 0.625; reading the value back leaves
    // open which way 6.5 rounds.
    EXPECT_FLOAT_EQ(slider.normalizedValue(), (slider.value() - 2) / 8);
}

TEST_F(WidgetTest, DraggingTheSliderMovesTheValueFillAndHandle) {
    // Track x 340..740 at y 960; a fill area and a handle area spanning it.
    GameObject& go = Element("slider", {540, 960}, {400, 40});
    go.AddComponent<Image>();
    Slider& slider = go.AddComponent<Slider>();
    // Stretched over the whole slider, so that an anchor fraction inside it is the same fraction
    // of the track.
    auto stretched = [&](const char* name) -> RectTransform& {
        auto& rt = world.scene.CreateGameObject(name, &go.transform()).AddComponent<RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        rt.SetSizeDelta({0, 0});
        rt.SetAnchoredPosition({0, 0});
        return rt;
    };
    RectTransform& fillArea = stretched("fill area");
    RectTransform& handleArea = stretched("handle area");
    auto& fill = world.scene.CreateGameObject("fill", &fillArea.transform()).AddComponent<RectTransform>();
    fill.SetSizeDelta({0, 0});
    auto& handle = world.scene.CreateGameObject("handle", &handleArea.transform()).AddComponent<RectTransform>();
    handle.SetSizeDelta({40, 40});
    handle.gameObject().AddComponent<Image>();
    slider.SetFillRect(&fill);
    slider.SetHandleRect(&handle);
    slider.SetMinValue(0);
    slider.SetMaxValue(100);
    std::vector<float> changes;
    slider.onValueChanged() += [&](float v) { changes.push_back(v); };

    Down({440, 960});  // a quarter along the track
    EXPECT_NEAR(slider.value(), 25, 1e-3f);
    EXPECT_NEAR(fill.anchorMax().x, 0.25f, 1e-5f);
    EXPECT_NEAR(handle.anchorMin().x, 0.25f, 1e-5f);
    MoveTo({640, 1200});  // off the slider vertically: dragging goes on along x
    EXPECT_NEAR(slider.value(), 75, 1e-3f);
    // Past the track's right end at 740, so the value stops at 100; the release at the same point
    // adds no fourth change.
    MoveTo({900, 960});
    EXPECT_EQ(slider.value(), 100);
    Up({900, 960});
    EXPECT_EQ(changes.size(), 3u);

    // Grabbing the handle (now at x 740) 10 px right of its centre keeps that offset.
    slider.SetValue(50);  // handle centre at 540
    // The handle covers 520..560, so the press lands on it and the value stays put; counted from
    // the track itself, 550 would give 52.5. The move to 650 less the 10 px offset is 640, that is
    // 75.
    Down({550, 960});
    EXPECT_NEAR(slider.value(), 50, 1e-3f);
    MoveTo({650, 960});
    EXPECT_NEAR(slider.value(), 75, 1e-3f);
    Up({650, 960});

    // The value is still 75, now measured from the right end: the fill runs from 1 - 0.75 = 0.25
    // to 1, and x 440 lies 300 of 400 px from the right, which is 75 again.
    slider.SetDirection(SliderDirection::RightToLeft);
    EXPECT_NEAR(fill.anchorMin().x, 0.25f, 1e-5f);
    EXPECT_NEAR(fill.anchorMax().x, 1.0f, 1e-5f);
    Down({440, 960});
    EXPECT_NEAR(slider.value(), 75, 1e-3f);
    Up({440, 960});
}

// Glyph bounds of a text's quads, in its local space.
Rect Bounds(const std::vector<UIQuad>& quads) {
    // Starting from infinities lets the first quad set all four edges; an empty list would give an
    // inside-out rect.
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const UIQuad& q : quads) {
        x0 = std::min(x0, q.rect.xMin());
        y0 = std::min(y0, q.rect.yMin());
        x1 = std::max(x1, q.rect.xMax());
        y1 = std::max(y1, q.rect.yMax());
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

TEST_F(WidgetTest, TextLaysOutInItsRectByAlignment) {
    GameObject& go = Element("text", {540, 960}, {600, 200});  // local rect -300..300, -100..100
    Text& text = go.AddComponent<Text>();
    text.SetText("Level 7");
    text.SetFontSize(60);
    struct Case {
        HorizontalAlignment h;
        VerticalAlignment v;
    };
    const glm::vec2 size = text.preferredSize();
    // The line has to be narrower than the rect, or left, centred and right could not be told
    // apart.
    ASSERT_GT(size.x, 100);
    ASSERT_LT(size.x, 600);
    for (const Case& c : {Case{HorizontalAlignment::Left, VerticalAlignment::Top},
                          Case{HorizontalAlignment::Center, VerticalAlignment::Middle},
                          Case{HorizontalAlignment::Right, VerticalAlignment::Bottom}}) {
        text.SetAlignment({c.h, c.v});
        const Rect b = Bounds(text.quads());
        ASSERT_EQ(text.quads().size(), 6u) << "one quad per visible glyph";
        const float slack = 8.0f;  // glyph bitmaps sit a little inside the pen's box
        switch (c.h) {
            case HorizontalAlignment::Left: EXPECT_NEAR(b.xMin(), -300, slack); break;
            case HorizontalAlignment::Center: EXPECT_NEAR(b.center().x, 0, slack); break;
            case HorizontalAlignment::Right: EXPECT_NEAR(b.xMax(), 300, slack); break;
        }
        switch (c.v) {
            case VerticalAlignment::Top: EXPECT_LT(b.yMax(), 100.01f); EXPECT_GT(b.yMax(), 100 - 25); break;
            case VerticalAlignment::Middle: EXPECT_NEAR(b.center().y, 0, 15); break;
            case VerticalAlignment::Bottom: EXPECT_GT(b.yMin(), -100.01f); EXPECT_LT(b.yMin(), -100 + 25); break;
        }
        for (const UIQuad& q : text.quads()) {
            EXPECT_EQ(q.color, text.color());
        }
    }
    EXPECT_TRUE(text.mainTextureIsCoverage());
}

// Every label of one font draws from one atlas texture (a copy each held the atlas again per label); a
// text with another font gets that font's.
TEST_F(WidgetTest, TextsOfOneFontShareOneAtlasTexture) {
    Text& level = Element("level", {540, 100}, {600, 100}).AddComponent<Text>();
    Text& progress = Element("progress", {540, 300}, {600, 100}).AddComponent<Text>();
    level.SetText("Level 7");
    progress.SetText("3/8");
    // Two null textures would compare equal, so this has to stop the test first.
    ASSERT_NE(level.mainTexture(), nullptr);
    EXPECT_EQ(level.mainTexture(), progress.mainTexture());

    std::unique_ptr<Font> small =
        Font::Load(std::filesystem::path(Application::assetsPath()) / "fonts" / "Quicksand-Bold.ttf", 24.0f);
    progress.SetFont(small.get());
    EXPECT_NE(level.mainTexture(), progress.mainTexture());
    EXPECT_EQ(progress.mainTexture()->width(), small->atlas().width);
    // The text was given a bare pointer to `small`, which is destroyed when this body ends, so the
    // text goes back to the default font first.
    progress.SetFont(nullptr);
    EXPECT_EQ(level.mainTexture(), progress.mainTexture());
}

// Mirrors its graphic left to right, counting its calls.
class Mirror : public Component, public IMeshModifier {
public:
    int calls = 0;
    // Reflects each quad in place about the rect's centre, along x only; the graphic keeps the
    // result until it is rebuilt, so `calls` counts rebuilds.
    void ModifyQuads(const Rect& rect, std::vector<UIQuad>& quads) override {
        ++calls;
        for (UIQuad& q : quads) {
            MirrorQuad(q, rect.center(), true, false);
        }
    }
};

TEST_F(WidgetTest, AMeshModifierRewritesTheQuadsWhenTheGraphicRebuilds) {
    GameObject& go = Element("image", {540, 960}, {200, 100});
    // A quad over the left half, showing the left half of its texture.
    class Half : public Image {
    public:
        void PopulateQuads(const Rect& r, std::vector<UIQuad>& quads) const override {
            quads.push_back({Rect(r.x, r.y, r.width / 2, r.height), Rect(0, 0, 0.5f, 1), color()});
        }
    };
    Half& image = go.AddComponent<Half>();
    Mirror& mirror = go.AddComponent<Mirror>();
    ASSERT_EQ(image.quads().size(), 1u);
    // Populated as x -100..0 and mirrored about 0, the quad covers 0..100; its u now starts at 0.5
    // with width -0.5, so the texture runs backwards.
    EXPECT_TRUE(Near(image.quads()[0].rect, Rect(0, -50, 100, 100))) << "now the right half";
    EXPECT_TRUE(Near(image.quads()[0].uv, Rect(0.5f, 0, -0.5f, 1))) << "the left edge's texels at the right";
    image.quads();
    EXPECT_EQ(mirror.calls, 1) << "kept until dirty";
    image.SetVerticesDirty();
    image.quads();
    EXPECT_EQ(mirror.calls, 2);
    // Switching the modifier has to trigger a rebuild by itself, as nothing here marks the
    // vertices dirty.
    mirror.SetEnabled(false);
    EXPECT_TRUE(Near(image.quads()[0].rect, Rect(-100, -50, 100, 100))) << "switched off: as populated";
    // The width of 400 puts the populated half at x -200..0, so its mirror image is 0..200.
    go.GetComponent<RectTransform>()->SetSizeDelta({400, 100});
    mirror.SetEnabled(true);
    EXPECT_TRUE(Near(image.quads()[0].rect, Rect(0, -50, 200, 100))) << "a new rect rebuilds";

    UIQuad q{Rect(10, 20, 30, 40), Rect(0, 0, 1, 1), Color::White()};
    // About the origin on both axes, x 10..40 becomes -40..-10 and y 20..60 becomes -60..-20.
    MirrorQuad(q, {0, 0}, true, true);
    EXPECT_TRUE(Near(q.rect, Rect(-40, -60, 30, 40)));
    EXPECT_TRUE(Near(q.uv, Rect(1, 1, -1, -1)));
}

}  // namespace
