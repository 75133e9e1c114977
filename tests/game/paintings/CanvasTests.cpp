/*
 * Checks how an animation runs its steps and reports its end, how a canvas pools its animations,
 * and which rectangle a canvas gives for one mask colour. The animation tests start scripted steps
 * and call MoveNext by hand, watching each end through Finished, IsFinished and Ends. In the pool
 * tests an ended run makes its animation available again, so the order of taking and stepping
 * decides which object comes back. The bounds tests pass RegionBounds masks that differ from the
 * canvas's own, and one texture whose picture is replaced between two calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <stb/stb_image_write.h>

#include "PainterFixture.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"

namespace PaintingsTesting {
namespace {

using Engine::FormatUsage;

// Steps that run `count` times, then stop; they count what is asked of them.
class CountedSteps final : public CanvasAnimation::Steps {
public:
    explicit CountedSteps(int count) : _left(count) {}
    bool MoveNext() override {
        ++moves;
        // The comparison sees the value before the decrement: a count of 2 gives true, true,
        // false, and a count of 0 ends at the first call. Below zero it keeps giving false.
        return _left-- > 0;
    }
    float Current() const override { return static_cast<float>(moves); }
    // Only the call is recorded. The steps left are not restored, so a reset sequence does not
    // play again.
    void Reset() override { ++resets; }

    // Includes the call that returns false, so a count of 2 run to its end leaves 3 here.
    int moves = 0;
    int resets = 0;

private:
    int _left;
};

TEST(CanvasAnimationTest, WithoutStepsMoveNextEndsRaisesFinishedOnceAndDropsSubscribers) {
    CanvasAnimation animation;
    EXPECT_TRUE(animation.IsFinished());
    int raised = 0;
    animation.Finished().Subscribe([&] { ++raised; });

    EXPECT_FALSE(animation.MoveNext());
    EXPECT_TRUE(animation.IsFinished());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(animation.Finished().Count(), 1u);  // only the no-op is left

    // Stepping past the end is allowed and ends again, but the first end dropped the subscriber,
    // so the count stays at 1.
    EXPECT_FALSE(animation.MoveNext());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(animation.Current(), nullptr);
}

TEST(CanvasAnimationTest, StepsRunThroughTheStatesAndCurrentIsTheSequenceItself) {
    CanvasAnimation animation;
    auto owned = std::make_unique<CountedSteps>(2);
    // Taken before ownership moves into the animation. It stays valid only while the animation
    // keeps the sequence, which has to last beyond the end of the run because Reset is checked
    // through it below.
    CountedSteps* steps = owned.get();
    int raised = 0;
    animation.Finished().Subscribe([&] { ++raised; });

    animation.StartAnimation(std::move(owned));
    EXPECT_EQ(steps->moves, 0) << "starting takes no step";
    EXPECT_TRUE(animation.IsFinished()) << "started but not stepped still reports finished";
    EXPECT_EQ(animation.Current(), steps);

    EXPECT_TRUE(animation.MoveNext());
    EXPECT_FALSE(animation.IsFinished());
    EXPECT_TRUE(animation.MoveNext());
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(animation.MoveNext());
    EXPECT_TRUE(animation.IsFinished());
    EXPECT_EQ(raised, 1);

    animation.Reset();
    EXPECT_EQ(steps->resets, 1);
}

// A driver knows its run is over by the count of ends, even when a Finished handler has already started
// the animation again (IsFinished then says it runs).
TEST(CanvasAnimationTest, EndsCountsEachRunEndAlsoWhenAHandlerStartsTheNextRun) {
    CanvasAnimation animation;
    animation.StartAnimation(std::make_unique<CountedSteps>(1));
    EXPECT_TRUE(animation.MoveNext());
    EXPECT_EQ(animation.Ends(), 0u) << "a run under way has not ended";
    // Runs inside the MoveNext that ends the first run. It also takes the new sequence's single
    // true step, so the next MoveNext outside the handler is the one that ends the second run.
    animation.Finished().Subscribe([&] {
        animation.StartAnimation(std::make_unique<CountedSteps>(1));
        animation.MoveNext();
    });
    EXPECT_FALSE(animation.MoveNext());
    EXPECT_FALSE(animation.IsFinished()) << "the next run was started and stepped by the handler";
    EXPECT_EQ(animation.Ends(), 1u);
    EXPECT_FALSE(animation.MoveNext());
    EXPECT_EQ(animation.Ends(), 2u);
    EXPECT_FALSE(animation.MoveNext()) << "no steps left: it ends again";
    EXPECT_EQ(animation.Ends(), 3u);
}

using CanvasTest = PainterTest;

TEST_F(CanvasTest, TextureFormatIsTheFirstCandidateThatPassesAllFourUsages) {
    const FormatUsage all =
        FormatUsage::Render | FormatUsage::ReadBack | FormatUsage::Sample | FormatUsage::Blend;
    const Engine::TextureFormat chosen = PaintingCanvas::TextureFormat();
    ASSERT_NE(chosen, Engine::TextureFormat::None);
    EXPECT_TRUE(Engine::GraphicsDevice::SupportsFormat(chosen, all)) << Engine::ToString(chosen);
    // The order of the candidates is the order of preference: each one before the chosen format
    // must lack at least one of the four usages, or it should have been picked instead.
    for (Engine::TextureFormat earlier : PaintingCanvas::CandidateFormats()) {
        if (earlier == chosen) {
            break;
        }
        EXPECT_FALSE(Engine::GraphicsDevice::SupportsFormat(earlier, all)) << Engine::ToString(earlier);
    }
    EXPECT_EQ(canvas->ColorTexture().format(), chosen);
    std::printf("canvas format: %s\n", std::string(Engine::ToString(chosen)).c_str());
}

TEST_F(CanvasTest, CanvasTakesTheMaskSizeAndStartsErased) {
    // Unequal sides make a swap of width and height show.
    auto tall = MakePainting(48, 80);
    auto tallCanvas = painter->CreateCanvas(CreateCanvasParameters(*tall));
    EXPECT_EQ(tallCanvas->ColorTexture().width(), 48);
    EXPECT_EQ(tallCanvas->ColorTexture().height(), 80);
    EXPECT_EQ(tallCanvas->ColorTexture().depth(), 0);
    EXPECT_EQ(&tallCanvas->Painting(), tall.get());
    EXPECT_EQ(Count(*tallCanvas, [](int, int, const Color& p) { return !Near(p, Color::Clear()); }), 0);
}

TEST_F(CanvasTest, PoolHandsOutAnAnimationAgainOnlyAfterItEnded) {
    CanvasAnimation& first = canvas->Animation();
    first.StartAnimation(std::make_unique<CountedSteps>(5));
    ASSERT_TRUE(first.MoveNext());  // running
    CanvasAnimation& second = canvas->Animation();
    EXPECT_NE(&first, &second);
    EXPECT_EQ(canvas->AnimationCount(), 2u);

    EXPECT_FALSE(second.MoveNext());  // no steps: ends at once, back to the pool
    EXPECT_EQ(canvas->IdleAnimationCount(), 1u);
    EXPECT_FALSE(second.MoveNext());  // stepping an ended animation does not return it twice
    EXPECT_EQ(canvas->IdleAnimationCount(), 1u);

    EXPECT_EQ(&canvas->Animation(), &second);
    // The line above took the one idle animation out again, so the pool is empty here and this
    // call has to make a third.
    EXPECT_NE(&canvas->Animation(), &first) << "the running one stays out of the pool";
    EXPECT_EQ(canvas->AnimationCount(), 3u);
}

TEST_F(CanvasTest, AnAnimationTakenUpAgainByAFinishedHandlerKeepsItsNewSubscribers) {
    CanvasAnimation& first = canvas->Animation();
    CanvasAnimation* again = nullptr;
    int laterEnds = 0;
    // Getting the same object back shows that an animation returns to the pool before its handlers
    // run. The old subscribers must therefore be dropped without touching those added during the
    // call; clearing the list afterwards would lose the inner handler and leave laterEnds at 0.
    first.Finished().Subscribe([&] {
        again = &canvas->Animation();
        again->Finished().Subscribe([&] { ++laterEnds; });
    });
    EXPECT_FALSE(first.MoveNext());
    ASSERT_EQ(again, &first);
    EXPECT_EQ(canvas->IdleAnimationCount(), 0u);

    again->StartAnimation(std::make_unique<CountedSteps>(0));
    EXPECT_FALSE(again->MoveNext());
    EXPECT_EQ(laterEnds, 1);
    EXPECT_EQ(canvas->IdleAnimationCount(), 1u) << "the second run went back to the pool";
    EXPECT_EQ(canvas->AnimationCount(), 1u);
}

TEST_F(CanvasTest, GetMaterialKeepsOneMaterialAndOnlySwitchesItsShader) {
    CanvasAnimation animation;
    Engine::Shader& animated = Engine::Shader::Find("Painting/Animated");
    Engine::Shader& all = Engine::Shader::Find("Painting/AnimatedAll");
    Engine::Material& material = animation.GetMaterial(animated);
    // A marker for the checks below: the colour would be lost if switching the shader made a new
    // material or cleared its properties.
    material.SetColor(Brushes::AnimatedBrush::TargetColor, Purple);

    EXPECT_EQ(&animation.GetMaterial(animated), &material);
    EXPECT_EQ(&material.shader(), &animated);
    EXPECT_EQ(&animation.GetMaterial(all), &material);
    EXPECT_EQ(&material.shader(), &all);
    EXPECT_EQ(material.GetColor(Brushes::AnimatedBrush::TargetColor), Purple);
}

struct BoundsCase {
    const char* what;
    Color maskColor;
    int maskSize;  // square mask; the canvas is 64 x 64
    // In canvas pixels, whatever the mask's size; empty when no pixel of the mask has the colour.
    std::optional<Box> expected;
    bool readable = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the
// struct's raw bytes, so it must stay in the namespace of BoundsCase.
void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.what;
}

class RegionBoundsTest : public PainterTest, public ::testing::WithParamInterface<BoundsCase> {};

// The rectangle holds the region and hugs it (at most two pixels of margin per side).
TEST_P(RegionBoundsTest, HoldsTheRegionAndLittleMore) {
    const BoundsCase& c = GetParam();
    auto other = MakePainting(c.maskSize, c.maskSize, c.readable);
    const std::optional<Engine::Rect> bounds = canvas->RegionBounds(other->MaskTexture(), c.maskColor);
    // No value means that the mask could not be scanned, which differs from an empty rectangle,
    // where the scan found nothing. The case's expected box is not looked at here.
    if (!c.readable) {
        EXPECT_FALSE(bounds.has_value());
        return;
    }
    ASSERT_TRUE(bounds.has_value());
    if (!c.expected) {
        EXPECT_TRUE(bounds->width <= 0.0f || bounds->height <= 0.0f)
            << "no pixel of the mask has that colour";
        return;
    }
    const Box& box = *c.expected;
    // The first four checks keep the region inside the rectangle, since a pixel left out would not
    // be painted. The next four limit the slack: for a box starting at x0 = 10, xMin may be from 8
    // to 10.
    EXPECT_LE(bounds->xMin(), box.x0);
    EXPECT_LE(bounds->yMin(), box.y0);
    EXPECT_GE(bounds->xMax(), box.x1);
    EXPECT_GE(bounds->yMax(), box.y1);
    EXPECT_GE(bounds->xMin(), box.x0 - 2);
    EXPECT_GE(bounds->yMin(), box.y0 - 2);
    EXPECT_LE(bounds->xMax(), box.x1 + 2);
    EXPECT_LE(bounds->yMax(), box.y1 + 2);
}

// A mask texture that takes another picture where it is (paintings of one size pass their textures on)
// is scanned again: what was found in its old picture is not the new one's.
TEST_F(PainterTest, RegionBoundsOfAMaskThatTookANewPictureAreItsNewOnes) {
    constexpr int Size = 64;
    // Writes a picture with columns x0 up to but not including x1 in opaque red and the rest
    // transparent. The stripe fills the full height, so the order of the rows in the file does not
    // matter.
    const auto write = [&](const std::string& name, int x0, int x1) {
        std::vector<uint8_t> rgba(static_cast<size_t>(Size) * Size * 4, 0);
        for (int y = 0; y < Size; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Four bytes per pixel, row after row: x = 48, y = 1 starts at (64 + 48) * 4 =
                // 448.
                uint8_t* p = &rgba[(static_cast<size_t>(y) * Size + x) * 4];
                p[0] = 255;
                p[3] = 255;
            }
        }
        const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / name;
        EXPECT_NE(stbi_write_png(file.string().c_str(), Size, Size, 4, rgba.data(), Size * 4), 0);
        return file;
    };
    Engine::ImageScratch scratch;
    Engine::Texture2D::ReadFile(write("left.png", 0, 16), scratch);
    // The mask has to be readable, because RegionBounds gives no value for one that is not.
    std::unique_ptr<Engine::Texture2D> mask = Engine::Texture2D::FromScratch(scratch, /*readable=*/true, false);
    const std::optional<Engine::Rect> left = canvas->RegionBounds(*mask, Red);
    ASSERT_TRUE(left.has_value());
    // The stripe ends at 16, plus the two pixels of margin.
    EXPECT_LE(left->xMax(), 18.0f);

    Engine::Texture2D::ReadFile(write("right.png", 48, 64), scratch);
    // The texture object stays the same and only its pixels change, so a result remembered by the
    // object alone would still describe the left stripe. The new one starts at 48, or 46 with the
    // margin.
    mask->TakePixels(scratch, false);
    const std::optional<Engine::Rect> right = canvas->RegionBounds(*mask, Red);
    ASSERT_TRUE(right.has_value());
    EXPECT_GE(right->xMin(), 46.0f) << "the region of the picture the mask held before";
    EXPECT_GE(right->xMax(), 64.0f);
}

// Test names may hold only letters, digits and underscores, so the index names each case and the
// description appears through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionBoundsTest,
    ::testing::Values(BoundsCase{"a region of a mask as large as the canvas", Red, 64, RedBox},
                      BoundsCase{"a colour within the tolerance", Color(0.004f, 0.996f, 0.0f, 1.0f), 64,
                                 GreenBox},
                      BoundsCase{"a smaller mask is scaled to the canvas", Blue, 32, BlueBox},
                      BoundsCase{"a colour the mask does not have", Purple, 64, std::nullopt},
                      BoundsCase{"an unreadable mask cannot be bounded", Red, 64, RedBox, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace PaintingsTesting
