/*
 * Works through how a RectTransform turns anchors, pivot, size delta and anchored position into a
 * rectangle in its own space, a local position in its parent and corners in the world. AddRect
 * builds the elements in a TestWorld, and the expectations follow the setters with no world step
 * between, so the layout has to be current as soon as it is read. The cases go from one child in
 * one parent, through a missing parent rectangle and a position written straight to the transform,
 * to changes passed down two levels and a turned, scaled canvas.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Near.h"
#include "engine/ui/RectTransform.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// With no parent given the object has no parent rectangle to anchor in. The object lives in the
// world's scene, so the reference must not be used after that TestWorld is gone.
RectTransform& AddRect(TestWorld& world, const std::string& name, Transform* parent = nullptr) {
    return world.scene.CreateGameObject(name, parent).AddComponent<RectTransform>();
}

TEST(RectTransformTest, AnchorsPivotAndSizePlaceTheRectangleInItsParent) {
    // The parent: 200 x 100 centred on its origin, itself placed at (5, 7, 0), so its rectangle is
    // (-100, -50) .. (100, 50) in its own space.
    struct Case {
        const char* what;
        // Size is the anchors' span times the parent's size, plus sizeDelta. In the inset case
        // that is 200 - 20 = 180 by 100 - 10 = 90.
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        // The pivot is the origin of this space, so x and y are minus the pivot times the size:
        // pivot (0, 1) on 180 x 90 starts at (0, -90).
        Rect rect;  // in the child's own space
        // The pivot's place between the two anchors, plus anchoredPosition. For the inset case,
        // pivot (0, 1) picks the parent's top-left corner (-100, 50), and adding (10, -5) gives
        // (-90, 45).
        glm::vec2 localPosition;
        // The rectangle shifted by localPosition: (0, -90) + (-90, 45) = (-90, -45) for the inset
        // case's lower corner.
        glm::vec2 boxMin, boxMax;  // where the child's rectangle lies in the parent's space
    };
    // The last row has a pivot off the middle: the anchors span x 0..100 in the parent, a quarter
    // across is x 25, and the rectangle therefore starts 25 left of its own origin.
    const Case cases[] = {
        {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0},
         {-20, -10, 40, 20}, {0, 0}, {-20, -10}, {20, 10}},
        {"bottom-left point, pivot in its corner", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {10, 5},
         {0, 0, 40, 20}, {-90, -45}, {-90, -45}, {-50, -25}},
        {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0},
         {-100, -50, 200, 100}, {0, 0}, {-100, -50}, {100, 50}},
        {"stretched, inset 10 x 5, pivot top-left", {0, 0}, {1, 1}, {0, 1}, {-20, -10}, {10, -5},
         {0, -90, 180, 90}, {-90, 45}, {-90, -45}, {90, 45}},
        {"strip along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0},
         {-100, -30, 200, 30}, {0, 50}, {-100, 20}, {100, 50}},
        {"right half, pivot a quarter across", {0.5f, 0}, {1, 1}, {0.25f, 0.5f}, {0, 0}, {0, 0},
         {-25, -50, 100, 100}, {25, 0}, {0, -50}, {100, 50}},
    };
    for (const Case& c : cases) {
        // Setters keep anchoredPosition, so it can come first or last with the same result.
        for (bool positionFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (positionFirst ? ", position set first" : ""));
            // A new world for each pass, so nothing set for one case or order can carry over into
            // the next.
            TestWorld world;
            RectTransform& parent = AddRect(world, "parent");
            parent.SetSizeDelta({200, 100});
            // Moves the parent off the world's origin, so corners left in parent space by mistake
            // would not match the world ones.
            parent.transform().SetLocalPosition({5, 7, 0});
            RectTransform& child = AddRect(world, "child", &parent.transform());
            // Layout places x and y alone; the depth of 3 has to survive the setters that follow.
            child.transform().SetLocalPosition({0, 0, 3});
            if (positionFirst) {
                child.SetAnchoredPosition(c.anchoredPosition);
            }
            child.SetAnchorMin(c.anchorMin);
            child.SetAnchorMax(c.anchorMax);
            child.SetPivot(c.pivot);
            child.SetSizeDelta(c.sizeDelta);
            if (!positionFirst) {
                child.SetAnchoredPosition(c.anchoredPosition);
            }

            EXPECT_TRUE(Near(child.rect(), c.rect));
            EXPECT_TRUE(Near(child.transform().localPosition(), glm::vec3(c.localPosition, 3)))
                << "x and y placed, z kept";
            EXPECT_TRUE(Near(child.anchoredPosition(), c.anchoredPosition));

            // The corner order is part of the contract: clockwise from the bottom left, seen with
            // x to the right and y up.
            std::array<glm::vec3, 4> local;
            child.GetLocalCorners(local);
            const Rect& r = c.rect;
            EXPECT_TRUE(Near(local[0], {r.xMin(), r.yMin(), 0})) << "bottom-left";
            EXPECT_TRUE(Near(local[1], {r.xMin(), r.yMax(), 0})) << "top-left";
            EXPECT_TRUE(Near(local[2], {r.xMax(), r.yMax(), 0})) << "top-right";
            EXPECT_TRUE(Near(local[3], {r.xMax(), r.yMin(), 0})) << "bottom-right";

            std::array<glm::vec3, 4> world4;
            child.GetWorldCorners(world4);
            // The parent's (5, 7, 0) plus the child's own depth of 3. The parent is neither turned
            // nor scaled, so world corners are plain sums.
            const glm::vec3 origin(5, 7, 3);
            EXPECT_TRUE(Near(world4[0], origin + glm::vec3(c.boxMin.x, c.boxMin.y, 0)));
            EXPECT_TRUE(Near(world4[1], origin + glm::vec3(c.boxMin.x, c.boxMax.y, 0)));
            EXPECT_TRUE(Near(world4[2], origin + glm::vec3(c.boxMax.x, c.boxMax.y, 0)));
            EXPECT_TRUE(Near(world4[3], origin + glm::vec3(c.boxMax.x, c.boxMin.y, 0)));
        }
    }
}

// With no parent rectangle the anchors' span adds nothing: anchors (0, 0) and (1, 1) still give a
// size of exactly sizeDelta, 30 x 40, and the position is anchoredPosition itself.
TEST(RectTransformTest, WithoutAParentRectAnchorsArePointsAtTheParentsOrigin) {
    TestWorld world;
    RectTransform& root = AddRect(world, "root");
    // Has a Transform but no RectTransform, although its own parent has one: the search for a
    // parent rectangle stops at the direct parent.
    Transform& plain = world.scene.CreateGameObject("plain", &root.transform()).transform();
    RectTransform& under = AddRect(world, "under plain", &plain);
    for (RectTransform* r : {&root, &under}) {
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetPivot({0, 0});
        r->SetSizeDelta({30, 40});
        r->SetAnchoredPosition({2, 3});
        EXPECT_EQ(r->parentRectTransform(), nullptr);
        EXPECT_TRUE(Near(r->rect(), {0, 0, 30, 40})) << r->gameObject().name();
        EXPECT_TRUE(Near(r->transform().localPosition(), {2, 3, 0})) << r->gameObject().name();
    }
    // Were the root's rectangle found through the plain object, the stretched anchors would now
    // make the lower element 330 x 440.
    root.SetSizeDelta({300, 400});
    EXPECT_TRUE(Near(under.rect(), {0, 0, 30, 40})) << "a plain object in between cuts the layout off";
    EXPECT_TRUE(Near(under.transform().localPosition(), {2, 3, 0}));
}

// The anchored position is derived from the local position when read, so code that moves the
// transform directly needs no second call to keep the two in step.
TEST(RectTransformTest, TheTransformIsTheTruthForPosition) {
    TestWorld world;
    RectTransform& parent = AddRect(world, "parent");
    parent.SetSizeDelta({200, 100});
    RectTransform& child = AddRect(world, "child", &parent.transform());
    child.SetAnchorMin({1, 1});
    child.SetAnchorMax({1, 1});
    // As a tween would: straight on the transform.
    child.transform().SetLocalPosition({120, 40, 2});
    // (120, 40) - (100, 50) = (20, -10).
    EXPECT_TRUE(Near(child.anchoredPosition(), {20, -10})) << "read back from the top-right corner (100, 50)";
    // A size change of this element never moves it; repeating it leaves no drift.
    for (int i = 0; i < 100; ++i) {
        child.SetSizeDelta({10.0f + 0.37f * static_cast<float>(i), 5});
    }
    // Compared exactly, not with Near: recomputing the position from the size on each of the
    // hundred calls could leave small rounding errors.
    EXPECT_EQ(child.transform().localPosition(), glm::vec3(120, 40, 2));
}

// A change of size, pivot or anchors has to reach children and grandchildren at once, keeping
// their anchored positions while their local positions change.
TEST(RectTransformTest, ChangingAParentLaysOutItsChildrenAgain) {
    TestWorld world;
    RectTransform& root = AddRect(world, "root");
    root.SetSizeDelta({200, 100});
    // Stretched over the root with a 10-unit margin all round.
    RectTransform& panel = AddRect(world, "panel", &root.transform());
    panel.SetAnchorMin({0, 0});
    panel.SetAnchorMax({1, 1});
    // Negative because it is added to the stretched size: 200 - 20 = 180 and 100 - 20 = 80, which
    // leaves 10 on each side.
    panel.SetSizeDelta({-20, -20});
    // A 10 x 10 badge in the panel's top-right corner.
    RectTransform& badge = AddRect(world, "badge", &panel.transform());
    badge.SetAnchorMin({1, 1});
    badge.SetAnchorMax({1, 1});
    badge.SetPivot({1, 1});
    badge.SetSizeDelta({10, 10});
    // Anchored to the root's centre, moved by hand (as by a tween), with a depth of its own.
    RectTransform& marker = AddRect(world, "marker", &root.transform());
    // Its anchors keep their defaults, and its depth of 2 must come through each later layout
    // unchanged.
    marker.transform().SetLocalPosition({7, 3, 2});

    ASSERT_TRUE(Near(panel.rect(), {-90, -40, 180, 80}));
    ASSERT_TRUE(Near(badge.transform().localPosition(), {90, 40, 0}));

    // The panel becomes 400 - 20 = 380 by 300 - 20 = 280, so its top-right corner, where the badge
    // sits, moves from (90, 40) to (190, 140).
    root.SetSizeDelta({400, 300});
    EXPECT_TRUE(Near(panel.rect(), {-190, -140, 380, 280}));
    EXPECT_TRUE(Near(panel.transform().localPosition(), {0, 0, 0}));
    EXPECT_TRUE(Near(badge.transform().localPosition(), {190, 140, 0})) << "follows the grown panel's corner";
    EXPECT_TRUE(Near(badge.rect(), {-10, -10, 10, 10}));
    EXPECT_TRUE(Near(marker.transform().localPosition(), {7, 3, 2})) << "the centre did not move";

    // The root's rectangle now starts at its origin: everything anchored in it moves with it.
    root.SetPivot({0, 0});
    // The root's centre is now at (200, 150) in its own space. The panel and the marker shift by
    // that much, while the badge is placed in the panel's space and stays put.
    EXPECT_TRUE(Near(root.rect(), {0, 0, 400, 300}));
    EXPECT_TRUE(Near(panel.transform().localPosition(), {200, 150, 0}));
    EXPECT_TRUE(Near(badge.transform().localPosition(), {190, 140, 0})) << "the panel itself kept its shape";
    EXPECT_TRUE(Near(marker.transform().localPosition(), {207, 153, 2}));
    EXPECT_TRUE(Near(marker.anchoredPosition(), {7, 3}));

    // The panel now covers the root's left half (less its margin): the badge follows, in two levels.
    panel.SetAnchorMax({0.5f, 1});
    // Half of 400 less the margin is 180 wide, centred on x 100; the badge's corner is then 180 /
    // 2 = 90 right of the panel's centre.
    EXPECT_TRUE(Near(panel.rect(), {-90, -140, 180, 280}));
    EXPECT_TRUE(Near(panel.transform().localPosition(), {100, 150, 0}));
    EXPECT_TRUE(Near(badge.transform().localPosition(), {90, 140, 0}));
}

TEST(RectTransformTest, WorldCornersOfACanvasLyingOnTheGround) {
    TestWorld world;
    // 400 x 200 canvas units, a hundredth of a world unit each, turned to lie flat with its top away
    // from the viewer (+Z).
    RectTransform& canvas = AddRect(world, "canvas");
    canvas.SetSizeDelta({400, 200});
    canvas.transform().SetLocalPosition({1, 0, 2});
    // A quarter turn about x carries the canvas's up direction, +Y, onto the world's +Z, so canvas
    // heights show up as z and y stays 0.
    canvas.transform().SetLocalEulerAngles({90, 0, 0});
    canvas.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    // Its right half.
    RectTransform& half = AddRect(world, "right half", &canvas.transform());
    half.SetAnchorMin({0.5f, 0});
    half.SetAnchorMax({1, 1});
    half.SetSizeDelta({0, 0});

    std::array<glm::vec3, 4> corners;
    // Right half: canvas x 0..200 becomes 0..2, plus 1 gives 1..3; canvas y -100..100 becomes z
    // -1..1, plus 2 gives 1..3.
    half.GetWorldCorners(corners);
    EXPECT_TRUE(Near(corners[0], {1, 0, 1})) << "bottom-left, nearest the viewer";
    EXPECT_TRUE(Near(corners[1], {1, 0, 3})) << "top-left";
    EXPECT_TRUE(Near(corners[2], {3, 0, 3})) << "top-right";
    EXPECT_TRUE(Near(corners[3], {3, 0, 1})) << "bottom-right";

    canvas.GetWorldCorners(corners);
    // The whole canvas is 4 units wide about x 1, so it runs from -1 to 3 and shares its right
    // edge with the half.
    EXPECT_TRUE(Near(corners[0], {-1, 0, 1}));
    EXPECT_TRUE(Near(corners[2], {3, 0, 3}));
}

}  // namespace
