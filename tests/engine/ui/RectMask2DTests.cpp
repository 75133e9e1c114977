/*
 * Checks the two steps of rectangular masking: expressing a mask's rectangle in the local space of
 * a graphic, and cutting a quad to such a rectangle. The cutting tests use plain values, while the
 * mask tests build transforms in a scene. Both run through tables of cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Near.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIQuad.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

TEST(ClipQuadTest, CutsTheRectangleAndItsUvTogether) {
    struct Case {
        const char* what;
        Rect rect, uv, clip;
        // False when no area is left, and then the quad must come back unchanged.
        bool kept;
        Rect rectAfter, uvAfter;
    };
    const Rect quad(0, 0, 10, 20);
    const Rect full(0, 0, 1, 1);
    // UVs shrink by the same fractions as the rectangle. In the sprite sheet case x 5..10 of 0..10
    // is kept, so u starts at 0.5 + 0.5 * 0.25 = 0.625 and its width halves to 0.125. A flipped
    // quad keeps its negative height: v starts at 1 - 0.5 = 0.5.
    const Case cases[] = {
        {"inside the clip", quad, full, {-5, -5, 30, 30}, true, quad, full},
        {"left half kept", quad, full, {-5, -5, 10, 40}, true, {0, 0, 5, 20}, {0, 0, 0.5f, 1}},
        {"cut on all four sides", quad, full, {2, 5, 6, 10}, true, {2, 5, 6, 10}, {0.2f, 0.25f, 0.6f, 0.5f}},
        {"part of a sprite sheet", quad, {0.5f, 0.25f, 0.25f, 0.5f}, {5, -1, 20, 11}, true, {5, 0, 5, 10},
         {0.625f, 0.25f, 0.125f, 0.25f}},
        {"flipped uv stays flipped", quad, {0.5f, 1, 0.5f, -1}, {0, 10, 10, 10}, true, {0, 10, 10, 10},
         {0.5f, 0.5f, 0.5f, -0.5f}},
        {"touching the clip's edge only", quad, full, {10, 0, 5, 5}, false, quad, full},
        {"far outside", quad, full, {20, 30, 5, 5}, false, quad, full},
        {"quad of no width", {3, 0, 0, 20}, full, {-5, -5, 30, 30}, false, {3, 0, 0, 20}, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIQuad q{c.rect, c.uv, Color(0.2f, 0.4f, 0.6f, 0.8f)};
        EXPECT_EQ(ClipQuad(q, c.clip), c.kept);
        EXPECT_TRUE(Near(q.rect, c.rectAfter));
        EXPECT_TRUE(Near(q.uv, c.uvAfter));
        EXPECT_EQ(q.color, Color(0.2f, 0.4f, 0.6f, 0.8f));
    }
}

TEST(RectMask2DTest, MaskRectangleInTheSpaceOfAGraphicBelowIt) {
    // A 100 x 50 mask, centred, somewhere in the scene lying on the ground.
    TestWorld world;
    GameObject& maskObject = world.scene.CreateGameObject("mask");
    maskObject.transform().SetPosition({1, 2, 3});
    maskObject.transform().SetEulerAngles({90, 0, 0});
    maskObject.AddComponent<RectTransform>().SetSizeDelta({100, 50});
    const RectMask2D& mask = maskObject.AddComponent<RectMask2D>();

    struct Case {
        const char* what;
        glm::vec3 position, euler, scale;
        // True when the mask is still an upright rectangle in the graphic's plane, false when the
        // clip is only a box standing in for it.
        bool exact;
        Rect clip;
    };
    // The child's transform is undone on the mask's edges: moved by 10 and scaled by 2, the left
    // edge becomes (-50 - 10) / 2 = -30 and the width 100 / 2 = 50. An offset in depth alone
    // changes nothing.
    const Case cases[] = {
        {"same frame", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true, {-50, -25, 100, 50}},
        {"moved and scaled", {10, 5, 0}, {0, 0, 0}, {2, 2, 1}, true, {-30, -15, 50, 25}},
        {"in front of the mask, same plane direction", {0, 0, -4}, {0, 0, 0}, {1, 1, 1}, true,
         {-50, -25, 100, 50}},
        {"a quarter turn in the plane", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, true, {-25, -50, 50, 100}},
        {"mirrored", {0, 0, 0}, {0, 0, 0}, {-1, 1, 1}, true, {-50, -25, 100, 50}},
        // cos 30 * 50 + sin 30 * 25 = 55.80; sin 30 * 50 + cos 30 * 25 = 46.65
        {"turned 30 degrees in the plane: the box around it", {0, 0, 0}, {0, 0, 30}, {1, 1, 1}, false,
         {-55.8013f, -46.6506f, 111.6025f, 93.3013f}},
        {"tilted out of the plane", {0, 0, 0}, {30, 0, 0}, {1, 1, 1}, false,
         {-50, -21.6506f, 100, 43.3013f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As a child of the mask it shares the mask's position and tilt, so the expected clips
        // depend only on the case's own values.
        GameObject& g = world.scene.CreateGameObject(c.what, &maskObject.transform());
        g.transform().SetLocalPosition(c.position);
        g.transform().SetLocalEulerAngles(c.euler);
        g.transform().SetLocalScale(c.scale);
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // unwritten.
        bool exact = !c.exact;
        std::optional<Rect> clip = mask.ClipRectIn(g.transform().worldToLocalMatrix(), &exact);
        // An assert, since the clip is dereferenced below.
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(exact, c.exact);
        EXPECT_TRUE(Near(*clip, c.clip, 1e-3f));
    }
}

TEST(RectMask2DTest, MaskWithoutARectangleClipsNothing) {
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("mask");
    // There is no RectTransform here, and the empty optional means no clipping, which differs from
    // an empty rectangle that would hide everything.
    EXPECT_FALSE(go.AddComponent<RectMask2D>().ClipRectIn(go.transform().worldToLocalMatrix()).has_value());
}

}  // namespace
