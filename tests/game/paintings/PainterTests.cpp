/*
 * Drives paint and wash animations by hand and checks the canvas pixels, the number of blits and
 * where an animation ends up: tracked by the painter or idle in the canvas's pool. A run starts
 * with PaintBlob or ClearAllBlobs; its first MoveNext records the start, later ones draw at a
 * progress taken from the clock, and the one that reaches 1 returns false, fires Finished and
 * returns the animation to the pool. NextFrame has to come between steps for progress to move. The
 * clock, time scale, assets path and bounded-pass switch are static state, so a test that changes
 * one restores it or relies on the fixture to. The noise texture tests check how Construct loads
 * it and which errors it raises.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PainterFixture.h"
#include "engine/render/Graphics.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "foundation/ConfigLoader.h"
#include "game/paintings/BaseBrush.h"

namespace PaintingsTesting {
namespace {

using Engine::Graphics;

// Boxes are half-open, so no +1 is needed: RedBox gives (28 - 4) * (60 - 4) = 1344 pixels.
constexpr int RegionArea(const Box& b) {
    return (b.x1 - b.x0) * (b.y1 - b.y0);
}

// A running total since the last ResetStats, so callers either reset first or compare two
// readings.
int Blits() {
    return Graphics::stats().blits;
}

// Progress is elapsed time over paint time: one frame gives 0.0625 / 0.25 = 0.25, and the fourth
// gives 1. With the step that records the start, that makes five MoveNext calls.
TEST_F(PainterTest, PaintDrawsFromTheSecondStepAndEndsWithADrawAtProgressOne) {
    // 0.25 s in frames of 1/16 s: four drawing steps after the first.
    CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.25f);
    int finished = 0;
    animation.Finished().Subscribe([&] { ++finished; });
    EXPECT_EQ(painter->ActiveAnimations(), std::vector<CanvasAnimation*>{&animation});

    // Counting starts here, so nothing drawn while the canvas was set up can count against the
    // first step.
    Graphics::ResetStats();
    EXPECT_TRUE(animation.MoveNext());
    EXPECT_EQ(Blits(), 0) << "the first step only records the start";
    EXPECT_FALSE(animation.IsFinished());

    std::vector<float> progress;
    std::vector<int> painted;
    for (bool running = true; running;) {
        // Stops a run that never reaches 1 from hanging the test; four drawing steps are expected,
        // so ten is ample.
        ASSERT_LT(progress.size(), 10u) << "the animation does not end";
        NextFrame();
        const int before = Blits();
        // The last step draws and returns false in the same call, so its progress and pixels must
        // still be recorded before the loop condition is looked at.
        running = animation.MoveNext();
        // The list is still empty at the first drawing step, which is step 2 of the animation,
        // hence the + 2.
        EXPECT_EQ(Blits(), before + 1) << "step " << progress.size() + 2 << " draws";
        progress.push_back(animation.Current()->Current());
        painted.push_back(CountColor(*canvas, Yellow));
    }
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_GT(painted.front(), 0);
    EXPECT_LT(painted.front(), RegionArea(RedBox)) << "the area starts small";
    for (size_t i = 1; i < painted.size(); ++i) {
        EXPECT_GE(painted[i], painted[i - 1]) << "the area never shrinks, step " << i + 2;
    }
    EXPECT_EQ(Wrong(*canvas, RedBox, Yellow), 0) << "the whole region and nothing else";
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(animation.IsFinished());
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(canvas->IdleAnimationCount(), 1u);
}

// The time scale stretches the frame, not the paint time: at 0.5 a frame adds 0.03125 / 0.25 =
// 0.125, at 2 it adds 0.5 and the paint ends in two frames, and at 0 it never moves.
TEST_F(PainterTest, PaintProgressFollowsScaledGameTime) {
    struct Case {
        float timeScale;
        std::vector<float> progress;  // after each of four frames of 1/16 s, for a paint of 0.25 s
    };
    const Case cases[] = {
        {0.5f, {0.125f, 0.25f, 0.375f, 0.5f}}, {2.0f, {0.5f, 1.0f}}, {0.0f, {0.0f, 0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        Engine::Time::SetTimeScale(c.timeScale);
        CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.25f);
        EXPECT_TRUE(animation.MoveNext());
        std::vector<float> progress;
        // The limit of four frames is what ends the loop for scales 0 and 0.5, whose paints are
        // still running by then.
        for (bool running = true; running && progress.size() < 4;) {
            NextFrame();
            running = animation.MoveNext();
            progress.push_back(animation.Current()->Current());
        }
        EXPECT_EQ(progress, c.progress);
        // Ends a paint that is still part way, so the next case starts with nothing tracked.
        painter->FinishAllAnimations();
    }
    // The fixture's own TearDown does not put the scale back, so it is done here.
    Engine::Time::SetTimeScale(1.0f);
}

// The focus point lies on the lines, outside the red region, yet a forced finish must still fill
// the region completely. The single step beforehand matters: an animation that was never stepped
// is dropped without a draw.
TEST_F(PainterTest, ZeroTimeOneStepAndFinishAllPaintTheRegionInOneDraw) {
    CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.0f, 0.0f}, 0.0f);
    ASSERT_TRUE(animation.MoveNext());
    Graphics::ResetStats();
    painter->FinishAllAnimations();
    EXPECT_EQ(Blits(), 1);
    EXPECT_EQ(animation.Current()->Current(), 1.0f);
    EXPECT_EQ(Wrong(*canvas, RedBox, Yellow), 0);
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    // The flag is static and so shared by all brushes; it has to be down again once finishing is
    // over.
    EXPECT_FALSE(Brushes::BaseBrush::ForceFinish());
}

// A paint time of 0 does not mean an instant paint: progress stays at 0 however many frames pass,
// and MoveNext keeps returning true. Looping until such an animation ends would never stop; it has
// to be finished through the painter.
TEST_F(PainterTest, ZeroTimeStaysAtProgressZeroUntilForced) {
    CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.0f);
    ASSERT_TRUE(animation.MoveNext());
    for (int frame = 0; frame < 3; ++frame) {
        NextFrame();
        EXPECT_TRUE(animation.MoveNext());
        EXPECT_EQ(animation.Current()->Current(), 0.0f);
    }
    EXPECT_LE(CountColor(*canvas, Yellow), 1) << "at progress 0 the focus area is at most a point";
}

TEST_F(PainterTest, FinishingAnUnsteppedAnimationDrawsNothingAndOnlyForgetsIt) {
    CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.25f);
    int finished = 0;
    animation.Finished().Subscribe([&] { ++finished; });
    // Read after PaintBlob, when the animation is already out of the pool, so an unchanged count
    // means it was not put back.
    const size_t idle = canvas->IdleAnimationCount();
    Graphics::ResetStats();

    painter->FinishAnimation(animation);
    EXPECT_EQ(Blits(), 0);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(canvas->IdleAnimationCount(), idle) << "it did not end, so it is not back in the pool";
    EXPECT_EQ(CountColor(*canvas, Yellow), 0);
    EXPECT_FALSE(Brushes::BaseBrush::ForceFinish());
}

// After two steps each animation is at 0.0625 / 1.0, far from its end, so it is the painter that
// ends both. The order of the Finished calls and of the pool must match the order in which they
// were started.
TEST_F(PainterTest, FinishAllEndsRunningAnimationsInStartOrderAndPoolsThem) {
    CanvasAnimation& first = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 1.0f);
    CanvasAnimation& second = painter->PaintBlob(*canvas, Green, Purple, {0.75f, 0.75f}, 1.0f);
    std::vector<CanvasAnimation*> ended;
    first.Finished().Subscribe([&] { ended.push_back(&first); });
    second.Finished().Subscribe([&] { ended.push_back(&second); });
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(first.MoveNext());
        ASSERT_TRUE(second.MoveNext());
        NextFrame();
    }
    ASSERT_FALSE(first.IsFinished());
    ASSERT_FALSE(second.IsFinished());

    painter->FinishAllAnimations();
    EXPECT_EQ(ended, (std::vector<CanvasAnimation*>{&first, &second}));
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(canvas->IdleAnimationCount(), 2u);
    // Animation() takes one out of the pool, so this has to come after the idle count is checked.
    EXPECT_EQ(&canvas->Animation(), &first) << "the pool hands them out in the order they came back";
    // Checks both regions in one pass; the blue region and the lines must have stayed transparent.
    const int wrong = Count(*canvas, [](int x, int y, const Color& p) {
        const Color want = RedBox.Contains(x, y) ? Yellow : GreenBox.Contains(x, y) ? Purple : Color::Clear();
        return !Near(p, want);
    });
    EXPECT_EQ(wrong, 0);
}

// A paint started from a Finished handler gets the animation that just ended back from the pool; the
// new run's pool-return and tracking must survive the end of the old one, however the old one ended.
struct EndCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    bool finishAll;  // ended by FinishAnimation rather than by its own steps
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class RepaintFromFinishedTest : public PainterTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RepaintFromFinishedTest, TheNewRunIsTrackedAndGoesBackToThePool) {
    CanvasAnimation& first = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.125f);
    CanvasAnimation* again = nullptr;
    // Runs while the first run is still ending. It must not fire again for the second run: that
    // would start a third one, and the final checks for an empty tracking list and one idle
    // animation would fail.
    first.Finished().Subscribe([&] { again = &painter->PaintBlob(*canvas, Green, Purple, {0.75f, 0.75f}, 0.125f); });
    // Without this step FinishAnimation would just forget the animation, and the handler would not
    // run.
    ASSERT_TRUE(first.MoveNext());
    if (GetParam().finishAll) {
        painter->FinishAnimation(first);
    } else {
        // The call that ends the first run must return false even though the same object has
        // already been started again. Otherwise this loop would carry on and step the second run
        // too, and the tracking checks below would fail.
        while (first.MoveNext()) {
            NextFrame();
        }
    }
    ASSERT_EQ(again, &first) << "the pool hands the ended animation out again";
    EXPECT_EQ(painter->ActiveAnimations(), std::vector<CanvasAnimation*>{again});
    EXPECT_EQ(canvas->IdleAnimationCount(), 0u);

    while (again->MoveNext()) {
        NextFrame();
    }
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(canvas->IdleAnimationCount(), 1u) << "the second run went back to the pool";
    // Wrong expects transparency outside the green box, so the 1344 yellow pixels of the red
    // region all count as wrong. Exactly that number means that no other pixel is off.
    EXPECT_EQ(Wrong(*canvas, GreenBox, Purple), RegionArea(RedBox)) << "both regions painted";
    EXPECT_EQ(CountColor(*canvas, Yellow), RegionArea(RedBox));
}

INSTANTIATE_TEST_SUITE_P(Ends, RepaintFromFinishedTest,
                         ::testing::Values(EndCase{"Stepped", false}, EndCase{"Finished", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both canvases are created before either paint starts, because CreateCanvas drops the tracking of
// animations already running. Stepping the two on one clock keeps their progress equal: 0.125,
// 0.25 and 0.375 before the erase, 0.5 after it.
TEST_F(PainterTest, EraseWhileRunningClearsAtOnceAndTheNextStepRepaintsFromItsProgress) {
    // The same paint on a canvas that is never erased shows what the erased one must look like.
    auto reference = painter->CreateCanvas(CreateCanvasParameters(*painting));
    CanvasAnimation& erased = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.5f);
    CanvasAnimation& kept = painter->PaintBlob(*reference, Red, Yellow, {0.25f, 0.5f}, 0.5f);
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(erased.MoveNext());
        ASSERT_TRUE(kept.MoveNext());
        NextFrame();
    }
    ASSERT_GT(CountColor(*canvas, Yellow), 0);

    // Erasing touches the pixels and not the animation, which stays unfinished and keeps its start
    // time.
    painter->ErasePaint(*canvas);
    EXPECT_EQ(Count(*canvas, [](int, int, const Color& p) { return !Near(p, Color::Clear()); }), 0);
    EXPECT_FALSE(erased.IsFinished());

    ASSERT_TRUE(erased.MoveNext());
    ASSERT_TRUE(kept.MoveNext());
    const int painted = CountColor(*canvas, Yellow);
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, RegionArea(RedBox)) << "still partial: the paint goes on from where it was";
    // The canvases can match after one step because a step paints the whole area reached so far,
    // not just what was added since the step before.
    EXPECT_EQ(Pixels(*canvas), Pixels(*reference));
}

// The red region is painted first, so the wash has to cover paint as well as untouched pixels.
// That paint has zero time and therefore needs FinishAllAnimations to complete.
TEST_F(PainterTest, ClearAllBlobsWashesEveryPixelWhiteWithARoughGrowingEdge) {
    CanvasAnimation& paint = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.0f);
    paint.MoveNext();
    painter->FinishAllAnimations();

    CanvasAnimation& wash = painter->ClearAllBlobs(*canvas, {0.5f, 0.5f}, 0.5f);
    ASSERT_TRUE(wash.MoveNext());
    for (int step = 0; step < 5; ++step) {  // progress 0.625
        NextFrame();
        ASSERT_TRUE(wash.MoveNext());
    }
    // Part way: white around the centre, not yet in the corners, and the edge is not a circle: some pixel
    // is left out nearer the centre than a painted one.
    const std::vector<Color> px = Pixels(*canvas);
    // The start values lie outside the possible distances, which reach about 44.5 at the corner
    // pixels, so the first pixel of each kind replaces them. On a clean disc no unpainted pixel
    // would be nearer the centre than a painted one.
    float nearestLeft = 1e9f;
    float farthestPainted = 0.0f;
    for (int i = 0; i < 64 * 64; ++i) {
        // Measured from pixel centres, hence the 0.5, to the middle of the canvas at (32, 32).
        const float d =
            std::hypot(static_cast<float>(i % 64) + 0.5f - 32.0f, static_cast<float>(i / 64) + 0.5f - 32.0f);
        if (Near(px[static_cast<size_t>(i)], Color::White())) {
            farthestPainted = std::max(farthestPainted, d);
        } else {
            nearestLeft = std::min(nearestLeft, d);
        }
    }
    EXPECT_TRUE(Near(px[32 * 64 + 32], Color::White()));
    EXPECT_FALSE(Near(px[0], Color::White()));
    EXPECT_LT(nearestLeft, farthestPainted) << "a rough edge, not a disc";

    while (wash.MoveNext()) {
        NextFrame();
    }
    EXPECT_EQ(CountColor(*canvas, Color::White()), 64 * 64)
        << "lines (alpha 0, the colour passed as the blob colour) and every region alike";
}

// The old animation is forgotten rather than finished: it stays unfinished, its Finished event is
// not needed for the list to empty, and a later FinishAllAnimations draws nothing for it.
TEST_F(PainterTest, CreateCanvasStopsTrackingAnimationsOfEarlierCanvases) {
    CanvasAnimation& old = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.25f);
    ASSERT_TRUE(old.MoveNext());
    auto next = painter->CreateCanvas(CreateCanvasParameters(*painting));
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    Graphics::ResetStats();
    painter->FinishAllAnimations();
    EXPECT_EQ(Blits(), 0);
    EXPECT_FALSE(old.IsFinished());
}

TEST_F(PainterTest, PaintStepsRefuseReset) {
    CanvasAnimation& animation = painter->PaintBlob(*canvas, Red, Yellow, {0.25f, 0.5f}, 0.25f);
    ASSERT_NE(animation.Current(), nullptr);
    EXPECT_THROW(animation.Reset(), std::logic_error);
}

// The fixture's SetUp has already run Construct, so the global texture can be checked straight
// away. The second painter must fail with a message naming both the field and the path, so that
// whoever edits the config can find the entry.
TEST_F(PainterTest, ConstructMakesTheNoiseTextureGlobalAndRefusesAMissingOne) {
    const Engine::Texture* noise = Engine::Shader::globalProperties().GetTexture(Painter::NoiseTex);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->name(), "Textures/noise");
    EXPECT_GT(noise->width(), 1);

    Painter other(Shaders());
    try {
        other.Construct(Config("Textures/missing"));
        FAIL() << "a missing noise texture was accepted";
    } catch (const Configs::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("noiseTexture"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Textures/missing"), std::string::npos) << e.what();
    }
}

// The noise texture is read from inside the assets folder only: a link in it that leads out is refused.
TEST_F(PainterTest, ConstructRefusesANoiseTextureLinkedFromOutsideTheAssets) {
    namespace fs = std::filesystem;
    // Kept so that the real path can be put back at the end; the assets path is static.
    const std::string assets = Engine::Application::assetsPath();
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path linked = fs::temp_directory_path() / ("pd-noise-link-" + std::to_string(::getpid()));
    // create_symlink throws if the link already exists, so leftovers from an earlier run with the
    // same id are removed first.
    fs::remove_all(linked);
    fs::create_directories(linked / "textures");
    // The target is made absolute because a relative one would be resolved from the folder that
    // holds the link, not from the working directory.
    fs::create_symlink(fs::absolute(fs::path(assets) / "textures" / "noise.png"),
                       linked / "textures" / "noise.png");
    Engine::Application::SetAssetsPath(linked.string());
    Painter other(Shaders());
    try {
        other.Construct(Config("Textures/noise"));
        // ADD_FAILURE, unlike FAIL, does not return, so the assets path and the temporary folder
        // are still cleaned up below.
        ADD_FAILURE() << "a noise texture from outside the assets was loaded";
    } catch (const Configs::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("field \"noiseTexture\": "), std::string::npos) << e.what();
        EXPECT_NE(
            std::string(e.what()).find("noise.png: \"Textures/noise.png\" leads outside " + linked.string()),
            std::string::npos)
            << e.what();
    }
    Engine::Application::SetAssetsPath(assets);
    fs::remove_all(linked);
}

// Bounded passes against full-canvas passes, stepped side by side on two canvases.
struct PassCase {
    // Shown in failure output through PrintTo; as a phrase with spaces it cannot serve as a test
    // name, so the suite names its cases by index.
    const char* what;
    // Chooses ClearAllBlobs, which paints white, over PaintBlob, which paints purple here.
    bool wash;
    // Not used when wash is set, since ClearAllBlobs takes no blob colour.
    Color blobColor;
    glm::vec2 origin;
    int maskSize;  // square; the canvases are 64 x 64
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.what;
}

class BoundedPassTest : public PainterTest, public ::testing::WithParamInterface<PassCase> {};

// Both canvases get the same painting, background and paint, and differ just in the pass setting.
// That setting is static, so it is switched right before each MoveNext, and TearDown turns bounded
// passes back on.
TEST_P(BoundedPassTest, GivesThePixelsOfTheFullCanvasPassAtEveryProgress) {
    const PassCase& c = GetParam();
    auto mask = MakePainting(c.maskSize, c.maskSize);
    auto full = painter->CreateCanvas(CreateCanvasParameters(*painting));
    for (PaintingCanvas* target : {canvas.get(), full.get()}) {
        // The canvases were created for the 64 x 64 painting; swapping in another one afterwards
        // is what lets mask and canvas differ in size.
        target->SetPainting(*mask);
        Graphics::SetRenderTarget(&target->ColorTexture());
        Graphics::Clear(Color(0.2f, 0.3f, 0.4f, 1.0f));  // something a pass must leave alone
    }
    // The return type is spelled out because a lambda would otherwise deduce a plain value and try
    // to copy the animation instead of referring to it.
    auto start = [&](PaintingCanvas& target) -> CanvasAnimation& {
        return c.wash ? painter->ClearAllBlobs(target, c.origin, 0.5f)
                      : painter->PaintBlob(target, c.blobColor, Purple, c.origin, 0.5f);
    };
    CanvasAnimation& bounded = start(*canvas);
    CanvasAnimation& reference = start(*full);
    const Color painted = c.wash ? Color::White() : Purple;
    bool partial = false;
    // A paint of 0.5 s takes eight frames plus the step that records the start, so nine steps; the
    // tenth is spare, and IsFinished below catches a run that needs more.
    for (int step = 0; step < 10; ++step) {
        Brushes::AnimatedBrush::SetBoundedPasses(true);
        const bool running = bounded.MoveNext();
        Brushes::AnimatedBrush::SetBoundedPasses(false);
        ASSERT_EQ(reference.MoveNext(), running);
        const std::vector<Color> a = Pixels(*canvas);
        ASSERT_EQ(a, Pixels(*full)) << "step " << step + 1 << ", progress " << bounded.Current()->Current();
        const int n = CountColor(*canvas, painted);
        // Guards against a hollow pass: if the canvases matched while nothing was drawn before the
        // last step, the comparison would say little about bounded passes.
        partial = partial || (n > 0 && running);
        if (!running) {
            break;
        }
        NextFrame();
    }
    EXPECT_TRUE(bounded.IsFinished());
    EXPECT_TRUE(partial) << "some step showed a part-painted canvas";
}

// The origins are fractions of the canvas: (0.1, 0.1) is pixel (6.4, 6.4), inside the red box and
// so outside the green region being painted. The tolerance case is off the mask's blue by 0.004,
// about one 8-bit level (1 / 255), and must still select that region.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedPassTest,
    ::testing::Values(
        PassCase{"a region from inside it", false, Red, {0.25f, 0.5f}, 64},
        PassCase{"a region from outside it", false, Green, {0.1f, 0.1f}, 64},
        PassCase{"a colour within the tolerance", false, Color(0.0f, 0.004f, 0.996f, 1.0f), {0.9f, 0.1f}, 64},
        PassCase{"a mask smaller than the canvas", false, Blue, {0.7f, 0.2f}, 40},
        PassCase{"a mask larger than the canvas", false, Red, {0.3f, 0.6f}, 100},
        PassCase{"the wash from the centre", true, Color::Clear(), {0.5f, 0.5f}, 64},
        PassCase{"the wash from a corner", true, Color::Clear(), {0.0f, 1.0f}, 64}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace PaintingsTesting
