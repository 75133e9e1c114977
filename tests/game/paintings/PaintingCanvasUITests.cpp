// The painting view from its shipped template: conversions between canvas and scene coordinates,
// waypoint radii, what Display shows, the fades and the highlight sweep with the stars.
#include "game/paintings/PaintingCanvasUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/paintings/ColorGuide.h"
#include "game/paintings/ColorSymbols.h"
#include "game/paintings/PainterFixture.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "support/TestWorld.h"

namespace {

using namespace PaintingsTesting;
using CoreMechanic::Paintings::PaintingCanvasUI;

// Compares each axis by itself, so a failure tells which coordinate is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float e = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, e);
    EXPECT_NEAR(a.y, b.y, e);
    EXPECT_NEAR(a.z, b.z, e);
}

class CanvasViewTest : public PainterTest {
protected:
    void SetUp() override {
        PainterTest::SetUp();
        world = std::make_unique<TestWorld>();
        camera = &world->scene.CreateGameObject("Camera").AddComponent<Engine::Camera>();
        container.BindInstance<Engine::Camera>(*camera);
        container.BindInstance<Engine::PlayerPrefs>(prefs);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(templates);
        Engine::GameObject& root = Engine::Instantiate(templates, "PaintingCanvas", world->scene, container);
        view = root.GetComponentInChildren<PaintingCanvasUI>();
        ASSERT_NE(view, nullptr);
        view->layers().mainLayer->rectTransform()->GetWorldCorners(corners);
    }
    void TearDown() override {
        world->loop.Tasks().DestroyDetached();
        world.reset();
        PainterTest::TearDown();
    }

    std::unique_ptr<TestWorld> world;
    Engine::Camera* camera = nullptr;
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    Engine::Container container;
    Engine::TemplateLibrary templates{std::filesystem::path(PD_ASSETS_DIR) / "templates"};
    PaintingCanvasUI* view = nullptr;
    // The order continues with top-right and bottom-right, so canvas point {1, 1} belongs to
    // corners[2].
    std::array<glm::vec3, 4> corners{};  // of the main layer in the scene: bottom-left, top-left, ...
};

TEST_F(CanvasViewTest, TheConstructCameraDrawsThePanelLyingOnTheGround) {
    const auto* canvas = view->gameObject().GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->worldCamera(), camera);
    // On the ground: every corner at height 0, the picture's top farther from the camera (+z).
    for (const glm::vec3& c : corners) {
        EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    }
    // Together with the zero heights this fixes the orientation: the picture's up direction runs
    // along +z and its right along +x, so it is neither mirrored nor upside down.
    EXPECT_GT(corners[1].z, corners[0].z);
    EXPECT_GT(corners[3].x, corners[0].x);
}

TEST_F(CanvasViewTest, CanvasAndScenePositionsConvertBothWaysAndClampToThePicture) {
    ExpectNear(view->GetWorldPosition({0, 0}), corners[0]);
    ExpectNear(view->GetWorldPosition({1, 1}), corners[2]);
    ExpectNear(view->GetWorldPosition({0, 1}), corners[1]);
    // Each axis clamps separately: -3 becomes 0 and 7 becomes 1, which is the top-left corner.
    ExpectNear(view->GetWorldPosition({-3, 7}), corners[1]);  // outside the unit square: clamped to the edge
    for (float u : {0.0f, 0.1f, 0.5f, 0.93f, 1.0f}) {
        for (float v : {0.0f, 0.37f, 1.0f}) {
            // A round trip through both conversions must return the starting fraction, including
            // the exact edges 0 and 1, where clamping must not shift the result.
            const glm::vec2 back = view->GetViewportPosition(view->GetWorldPosition({u, v}));
            EXPECT_NEAR(back.x, u, 1e-5f);
            EXPECT_NEAR(back.y, v, 1e-5f);
        }
    }
    // The point is also 3 units above the ground, so the height must not disturb the answer.
    // Clamping yields exactly 0 or 1, hence the exact comparison.
    const glm::vec2 far = view->GetViewportPosition(corners[2] + glm::vec3(50, 3, 50));
    EXPECT_EQ(far, glm::vec2(1, 1));
    const glm::vec2 near = view->GetViewportPosition(corners[0] - glm::vec3(50, 0, 1));
    EXPECT_EQ(near, glm::vec2(0, 0));
}

TEST_F(CanvasViewTest, WaypointsTakeTheBlobCentreAndAPixelRadiusInTheLayersUnits) {
    // The shipped panel's main layer is 10 local units wide; with a 1024-pixel-wide canvas a blob of
    // 51.2 pixels becomes a radius of 0.5.
    ASSERT_FLOAT_EQ(view->layers().mainLayer->rectTransform()->rect().width, 10.0f);
    // The texture is a single pixel high, so a radius of 0.5 is possible only if the scale comes
    // from the width: 51.2 / 1024 * 10.
    Engine::Texture2D wide(1024, 1);
    view->layers().mainLayer->SetTexture(&wide);
    const Blob blob(Red, {0.25f, 0.75f}, 100.0f, 51.2f);
    const auto waypoint = view->GetWaypoint(blob);
    EXPECT_FLOAT_EQ(waypoint.Radius, 0.5f);
    // The centre is a scene position, while the radius above is in the layer's own units.
    ExpectNear(waypoint.Center, view->GetWorldPosition({0.25f, 0.75f}));
    EXPECT_EQ(waypoint.Color, Red);
}

TEST_F(CanvasViewTest, WaypointRadiiStayInTheLayersUnitsHoweverThePanelIsPlacedInTheScene) {
    // The radius is measured on the main layer's own rectangle: neither the panel's scale nor its turn in
    // the scene changes it.
    struct Case {
        glm::vec3 scale;
        float turn;  // degrees about the vertical axis
    };
    const Case cases[] = {{glm::vec3(0.5f), 0.0f},
                          {glm::vec3(3.0f), 0.0f},
                          {{2.0f, 1.0f, 1.0f}, 0.0f},
                          {glm::vec3(1.0f), 90.0f}};
    Engine::Texture2D wide(1024, 1);
    view->layers().mainLayer->SetTexture(&wide);
    const Blob blob(Red, {0.25f, 0.75f}, 100.0f, 51.2f);
    Engine::Transform& panel = view->transform();
    const glm::vec3 angles = panel.localEulerAngles();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << " turn " << c.turn);
        panel.SetLocalScale(c.scale);
        panel.SetLocalEulerAngles(angles + glm::vec3(0.0f, c.turn, 0.0f));
        view->Construct(*camera);
        EXPECT_FLOAT_EQ(view->GetWaypoint(blob).Radius, 0.5f);
    }
}

TEST_F(CanvasViewTest, DisplayShowsTheCanvasAndOutlineAndHidesAMissingEffect) {
    view->Display(*canvas);
    EXPECT_EQ(view->layers().mainLayer->texture(), &canvas->ColorTexture());
    EXPECT_EQ(view->layers().linesLayer->sprite(), &painting->Outline());
    // The fixture's painting has no effect picture, so the layer is made fully transparent.
    EXPECT_EQ(view->layers().effectLayer->color(), Color(0, 0, 0, 0));

    // The same regions with a 2 x 2 effect picture, so the second Display has to turn the hidden
    // layer back to opaque white.
    auto decorated = std::make_unique<Painting>(MakeMask(64, 64), std::make_unique<Engine::Texture2D>(1, 1),
                                                std::make_unique<Engine::Texture2D>(2, 2), painting->ActivePalette(),
                                                painting->Blobs(), BehaviourOverrides::Default,
                                                std::vector<Modifier>{}, 8);
    canvas->SetPainting(*decorated);
    view->Display(*canvas);
    EXPECT_EQ(view->layers().effectLayer->sprite(), decorated->Effect());
    EXPECT_EQ(view->layers().effectLayer->color(), Color::White());
    // The decorated painting dies with this test's scope while the canvas lives on in the fixture,
    // so the canvas is first given back the painting that the fixture owns.
    canvas->SetPainting(*painting);
}

TEST_F(CanvasViewTest, TheViewReleasesThePicturesOfAPaintingItNoLongerShows) {
    auto first = OnDemandPainting(11);
    auto second = OnDemandPainting(12);
    first->Load();
    second->Load();
    canvas->SetPainting(*first);
    view->Display(*canvas);
    view->Display(*canvas);  // shown again: kept
    EXPECT_TRUE(first->IsLoaded());

    canvas->SetPainting(*second);
    view->Display(*canvas);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_EQ(view->layers().linesLayer->sprite(), &second->Outline());
    EXPECT_EQ(view->Shown(), second.get());

    // A painting made with its pictures has nothing to load them again from: it keeps them.
    canvas->SetPainting(*painting);
    view->Display(*canvas);
    EXPECT_FALSE(second->IsLoaded());
    first->Load();
    canvas->SetPainting(*first);
    view->Display(*canvas);
    EXPECT_TRUE(painting->IsLoaded());
    canvas->SetPainting(*painting);
    view->Display(*canvas);
}

TEST_F(CanvasViewTest, ShowFadesTheOutlineAndEffectInAndEndsWithTheOutline) {
    auto decorated = std::make_unique<Painting>(MakeMask(64, 64), std::make_unique<Engine::Texture2D>(1, 1),
                                                std::make_unique<Engine::Texture2D>(2, 2), painting->ActivePalette(),
                                                painting->Blobs(), BehaviourOverrides::Default,
                                                std::vector<Modifier>{}, 8);
    canvas->SetPainting(*decorated);
    view->Display(*canvas);
    Engine::Task<> show = view->AnimateShow(0.5f);
    // The outline is already transparent when AnimateShow returns, before any frame has run, so
    // the picture never flashes up at full strength.
    EXPECT_FLOAT_EQ(view->layers().linesLayer->color().a, 0.0f);
    // 15 frames are 0.25 s, half of the fade. One frame changes alpha by about 0.033, so the
    // tolerance of 0.05 forgives being one frame off.
    world->Step(15);
    EXPECT_FALSE(show.IsCompleted());
    EXPECT_NEAR(view->layers().linesLayer->color().a, 0.5f, 0.05f);  // linear
    // That makes 31 frames in all, one more than the 30 that 0.5 s need.
    world->Step(16);
    EXPECT_TRUE(show.IsCompleted());
    EXPECT_FLOAT_EQ(view->layers().linesLayer->color().a, 1.0f);
    EXPECT_EQ(view->layers().effectLayer->color(), Color::White());

    // Hiding must take both layers down: 0.25 s are 15 frames, and 16 are run.
    view->AnimateHide(0.25f);
    world->Step(16);
    EXPECT_FLOAT_EQ(view->layers().linesLayer->color().a, 0.0f);
    EXPECT_FLOAT_EQ(view->layers().effectLayer->color().a, 0.0f);
    canvas->SetPainting(*painting);
}

// A painting without an effect after a won one: the fade-in must leave the sprite-less effect layer
// transparent, or it covers the picture as an opaque black quad.
TEST_F(CanvasViewTest, ShowKeepsAMissingEffectHidden) {
    view->Display(*canvas);
    // Confirms the starting point: with a sprite in the layer, the final check would no longer
    // describe a missing effect.
    ASSERT_EQ(view->layers().effectLayer->sprite(), nullptr);
    Engine::Task<> show = view->AnimateShow(0.5f);
    // 32 frames run the 0.5 s fade past its end, where a wrong final alpha would stay visible.
    world->Step(32);
    EXPECT_TRUE(show.IsCompleted());
    EXPECT_FLOAT_EQ(view->layers().linesLayer->color().a, 1.0f);
    EXPECT_FLOAT_EQ(view->layers().effectLayer->color().a, 0.0f);
}

TEST_F(CanvasViewTest, TheSweepCrossesThePictureAndTheStarsStopHoweverItEnds) {
    std::array<glm::vec3, 4> local{};
    view->layers().mainLayer->rectTransform()->GetLocalCorners(local);
    Engine::Transform& bar = view->layers().highlight->transform();
    const float time = view->layers().highlightTime;
    // The cancelled sweep below is cut halfway, which needs a duration of more than a few frames.
    ASSERT_GT(time, 0.1f);

    // The bar shows only while it sweeps: at both ends it still reaches over the picture's corners.
    Engine::GameObject& barObject = view->layers().highlight->gameObject();
    EXPECT_FALSE(barObject.activeInHierarchy());

    view->ActivateStars();
    EXPECT_TRUE(view->layers().stars->isEmitting());
    // Lets some stars appear, so the later checks can tell stopped emission from a system that
    // never ran.
    world->Step(10);
    EXPECT_GT(view->layers().stars->particleCount(), 0);
    Engine::CancellationTokenSource cts;
    Engine::Task<> sweep = view->AnimateComplete(cts.Token());
    // The call itself places the bar at its starting point, half a unit left of the top-left
    // corner, before a frame has passed.
    ExpectNear(bar.localPosition(), local[1] + glm::vec3(-0.5f, 0, 0));
    EXPECT_TRUE(barObject.activeInHierarchy());
    // The sweep's length in frames at 60 per second, plus two so that rounding down cannot leave
    // it unfinished.
    world->Step(static_cast<int>(time * 60.0f) + 2);
    EXPECT_TRUE(sweep.IsCompleted());
    // Start and end lie at opposite corners, so the bar moves down as well as to the right on its
    // way.
    ExpectNear(bar.localPosition(), local[3] + glm::vec3(1.5f, 0, 0));
    EXPECT_FALSE(barObject.activeInHierarchy());
    EXPECT_FALSE(view->layers().stars->isEmitting());
    EXPECT_TRUE(view->layers().stars->isPlaying()) << "stars already out twinkle to their end";

    // Cancelled halfway: the bar stays where it was, the stars stop all the same.
    view->ActivateStars();
    // The same token source serves both sweeps; it has not been cancelled yet, so this one starts
    // normally.
    Engine::Task<> cut = view->AnimateComplete(cts.Token());
    // Thirty frames per second of duration is half the sweep.
    world->Step(static_cast<int>(time * 30.0f));
    cts.Cancel();
    world->Step(2);
    EXPECT_TRUE(cut.IsCompleted());
    const glm::vec3 stopped = bar.localPosition();
    // Strictly between the two end points: the cancel neither sent the bar back nor let it jump to
    // the finish.
    EXPECT_GT(stopped.x, local[1].x - 0.5f);
    EXPECT_LT(stopped.x, local[3].x + 1.5f);
    // Half a second more shows that nothing is still moving the bar.
    world->Step(30);
    ExpectNear(bar.localPosition(), stopped);
    EXPECT_FALSE(barObject.activeInHierarchy());
    EXPECT_FALSE(view->layers().stars->isEmitting());
}

// The shipped panel seen from above through the render pipeline, over a flat teal canvas: after the win's
// sweep and the next painting's fade-in (a painting without an effect), every point of the picture shows
// the canvas colour again, with neither the effect layer nor the highlight left over it.
TEST_F(CanvasViewTest, AfterTheSweepAndTheNextFadeInThePictureShowsJustItsCanvas) {
    constexpr int Size = 64;
    Engine::RenderPipeline pipeline{world->loop};
    Engine::RenderTexture target{Size, Size};
    // Pitched by 90 degrees from a height of 25, the camera looks straight down at the picture
    // lying on the ground.
    camera->transform().SetPosition({0.0f, 25.0f, 0.0f});
    camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera->SetTargetTexture(&target, {Size, Size});

    const Engine::Color32 teal(40, 150, 140, 255);
    Engine::Texture2D flat(1, 1);
    // A single-pixel texture gives the same colour wherever it is sampled, so any deviation in the
    // rendered image comes from a layer on top.
    flat.SetPixels32(std::vector<Engine::Color32>{teal});
    flat.Apply();
    auto outline = std::make_unique<Engine::Texture2D>(1, 1);
    // A fully transparent outline keeps the lines from covering the sample points.
    outline->SetPixels32(std::vector<Engine::Color32>{Engine::Color32(0, 0, 0, 0)});
    outline->Apply();
    Painting plain(MakeMask(64, 64), std::move(outline), nullptr, painting->ActivePalette(), painting->Blobs(),
                   BehaviourOverrides::Default, std::vector<Modifier>{}, 9);
    canvas->SetPainting(plain);

    auto expectPicture = [&](const char* when) {
        // The pipeline is prepared before the step that renders the frame, and only then is the
        // target read back.
        pipeline.Prepare(world->scene);
        world->Step();
        const std::vector<Engine::Color32> pixels = target.ReadPixels32();
        // 25 points spread over the picture, kept 5 percent away from its borders so that none
        // falls on an edge pixel.
        for (float u : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
            for (float v : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
                const glm::vec3 s = camera->WorldToScreenPoint(view->GetWorldPosition({u, v}));
                const int x = static_cast<int>(std::floor(s.x));
                const int y = static_cast<int>(std::floor(s.y));
                // Inside a lambda this leaves only the lambda, so the test itself would carry on.
                // It also keeps the index below within the pixel array.
                ASSERT_TRUE(x >= 0 && y >= 0 && x < Size && y < Size) << when << ": off the target";
                const Engine::Color32 c = pixels[static_cast<size_t>(y) * Size + x];
                // The channels are promoted to int before subtracting, so a darker pixel gives a
                // negative difference and not a wrapped one. A deviation of 3 out of 255 is
                // allowed for rounding.
                EXPECT_TRUE(std::abs(c.r - teal.r) <= 3 && std::abs(c.g - teal.g) <= 3 &&
                            std::abs(c.b - teal.b) <= 3)
                    << when << " at (" << u << ", " << v << "): " << int{c.r} << "," << int{c.g} << ","
                    << int{c.b};
            }
        }
    };

    view->Display(*canvas);
    // Display puts the canvas's own texture into the main layer, so the flat one has to be set
    // again after each Display.
    view->layers().mainLayer->SetTexture(&flat);
    // Checking before the sweep shows that camera, sampling and colours are right to begin with,
    // so a failure at the second check points to the animations.
    expectPicture("first shown");

    Engine::Task<> sweep = view->AnimateComplete(Engine::CancellationToken::None());
    world->Step(static_cast<int>(view->layers().highlightTime * 60.0f) + 2);
    ASSERT_TRUE(sweep.IsCompleted());
    // The 0.3 s fade takes 18 frames and 20 are run, so the outline is gone before the next
    // Display.
    view->AnimateHide(0.3f);
    world->Step(20);
    view->Display(*canvas);
    view->layers().mainLayer->SetTexture(&flat);
    Engine::Task<> show = view->AnimateShow(0.5f);
    world->Step(32);
    ASSERT_TRUE(show.IsCompleted());
    expectPicture("next level");
    canvas->SetPainting(*painting);
}

// The colour guide through the render pipeline, seen from above: with the switch on (absent from the store,
// as on a fresh install) an unpainted region and a region washed back to white show a faint tint of their
// own colour, a painted one its paint; the canvas texture is the same before and after. With the switch
// off the view is as it always was: paint, and the white card where nothing is painted.
TEST_F(CanvasViewTest, OnceFadedOutTheOutlineGoesWhileTheGuideStaysOnTheMask) {
    auto won = OnDemandPainting(13);
    auto next = OnDemandPainting(14);
    won->Load();
    next->Load();
    canvas->SetPainting(*won);
    view->Display(*canvas);
    world->Step();
    ASSERT_TRUE(view->IsGuideShown());

    view->ReleaseHiddenPictures();  // still shown: kept
    EXPECT_FALSE(view->PicturesHidden());
    EXPECT_TRUE(won->IsLoaded());

    view->layers().linesLayer->SetColor(Color::Clear());  // the end of the fade-out
    ASSERT_TRUE(view->PicturesHidden());
    view->ReleaseHiddenPictures();
    EXPECT_FALSE(won->IsLoaded());
    EXPECT_TRUE(won->HasMask());
    EXPECT_EQ(view->layers().linesLayer->sprite(), nullptr);
    world->Step();
    EXPECT_TRUE(view->IsGuideShown()) << "the wash-out still shows the guide over the mask";

    canvas->SetPainting(*next);
    view->Display(*canvas);
    EXPECT_FALSE(won->HasMask());
    EXPECT_EQ(view->layers().linesLayer->sprite(), &next->Outline());
    canvas->SetPainting(*painting);
    view->Display(*canvas);
}

TEST_F(CanvasViewTest, TheColourGuideTintsUnpaintedRegionsInTheViewOnly) {
    constexpr int Size = 128;
    Engine::RenderPipeline pipeline{world->loop};
    Engine::RenderTexture target{Size, Size};
    camera->transform().SetPosition({0.0f, 25.0f, 0.0f});
    camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera->SetTargetTexture(&target, {Size, Size});

    // Red painted yellow by a dude, blue painted and then washed white by a bomb, green never touched.
    for (const auto& [blob, paint] : {std::pair{Red, Yellow}, std::pair{Blue, Purple}, std::pair{Blue, Color::White()}}) {
        painter->PaintBlob(*canvas, blob, paint, {0.0f, 0.0f}, 0.0f).MoveNext();
        painter->FinishAllAnimations();
    }
    const std::vector<Color> canvasBefore = Pixels(*canvas);
    view->Display(*canvas);
    view->layers().linesLayer->SetColor(Color::Clear());  // the fixture's outline is a 1-pixel picture

    const PaintingCanvasUI::Guide& guide = view->guide();
    ASSERT_GT(guide.strength, 0.0f);
    auto pixelAt = [&](glm::vec2 uv) {
        const glm::vec3 s = camera->WorldToScreenPoint(view->GetWorldPosition(uv));
        const int x = static_cast<int>(std::floor(s.x));
        const int y = static_cast<int>(std::floor(s.y));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < Size && y < Size);
        return target.ReadPixels32()[static_cast<size_t>(y) * Size + x];
    };
    // A tint of `colour`: each channel between white and `colour`, at the flat share at least and the flat
    // share plus the stripes' at most.
    auto expectTint = [&](const Engine::Color32& seen, const Color& colour, const char* what) {
        const float channels[3][2] = {{colour.r, seen.r / 255.0f}, {colour.g, seen.g / 255.0f},
                                      {colour.b, seen.b / 255.0f}};
        for (const auto& [want, got] : channels) {
            const float least = 1.0f + (want - 1.0f) * (guide.strength + guide.hatch);
            const float most = 1.0f + (want - 1.0f) * guide.strength;
            EXPECT_GE(got, least - 2.5f / 255.0f) << what;
            EXPECT_LE(got, most + 2.5f / 255.0f) << what;
        }
        EXPECT_LT(seen.r + seen.g + seen.b, 3 * 255 - 20) << what << ": not plain white";
    };
    auto expectColour = [](const Engine::Color32& seen, const Color& colour, const char* what) {
        const Engine::Color32 want = Engine::Color32::FromColor(colour);
        EXPECT_TRUE(std::abs(seen.r - want.r) <= 2 && std::abs(seen.g - want.g) <= 2 &&
                    std::abs(seen.b - want.b) <= 2)
            << what << ": " << int{seen.r} << "," << int{seen.g} << "," << int{seen.b};
    };
    const glm::vec2 green{0.75f, 0.75f}, red{0.25f, 0.5f}, blue{0.75f, 0.25f};

    pipeline.Prepare(world->scene);
    world->Step();
    ASSERT_TRUE(view->IsGuideShown());
    expectTint(pixelAt(green), Green, "unpainted green");
    expectTint(pixelAt(blue), Blue, "washed blue");
    expectColour(pixelAt(red), Yellow, "painted red");
    EXPECT_EQ(Pixels(*canvas), canvasBefore) << "the guide only reads the canvas";

    // Off: applied in the frame it is switched, with the plain look of before.
    CoreMechanic::Paintings::ColorGuide::Store(prefs, false);
    world->Step();
    EXPECT_FALSE(view->IsGuideShown());
    expectColour(pixelAt(green), Color::White(), "unpainted green, guide off");
    expectColour(pixelAt(blue), Color::White(), "washed blue, guide off");
    expectColour(pixelAt(red), Yellow, "painted red, guide off");

    CoreMechanic::Paintings::ColorGuide::Store(prefs, true);
    world->Step();
    expectTint(pixelAt(green), Green, "unpainted green, guide on again");
    EXPECT_EQ(Pixels(*canvas), canvasBefore);
}

}  // namespace

// The colour symbols through the render pipeline, seen from above, tiled 4 to the picture's width: with the
// guide on and the symbols switched on, an unpainted region (green, symbol 1) and a washed one (blue,
// symbol 2) show their symbol's ink, a darker shade of their colour over the tint, at the middle of a tile
// (where the atlas is inked) and the guide's plain tint at a tile's edge (where no symbol reaches); a painted
// region shows its paint, symbol or not. With the guide off the symbols lie on white. Switched off (as when
// absent) everything is as the guide alone draws it. Each change shows in the frame it is made.
TEST_F(CanvasViewTest, ColourSymbolsTileUnpaintedRegionsWhileTheSwitchIsOn) {
    using CoreMechanic::Paintings::ColorGuide;
    using CoreMechanic::Paintings::ColorSymbols;
    constexpr int Size = 256;
    Engine::RenderPipeline pipeline{world->loop};
    Engine::RenderTexture target{Size, Size};
    camera->transform().SetPosition({0.0f, 25.0f, 0.0f});
    camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera->SetTargetTexture(&target, {Size, Size});

    ASSERT_NE(view->symbols().atlas, nullptr) << "the shipped template has the atlas";
    PaintingCanvasUI::Symbols symbols = view->symbols();
    symbols.tiles = 4.0f;
    view->SetSymbols(symbols);
    // The fixture's palette is red, green, blue: symbols 0, 1 and 2, each inked at its cell's middle.
    ASSERT_EQ(ColorSymbols::SymbolOf(painting->ActivePalette(), Green), 1);
    ASSERT_EQ(ColorSymbols::SymbolOf(painting->ActivePalette(), Blue), 2);
    const auto atlas =
        Engine::Texture2D::FromFile(std::filesystem::path(PD_ASSETS_DIR) / "textures" / "symbols.png", true);
    const int cell = atlas->height() / ColorSymbols::AtlasRows;
    for (int symbol : {1, 2}) {
        ASSERT_GT(atlas->GetPixel(symbol * cell + cell / 2, 2 * cell + cell / 2).a, 0.99f) << symbol;
    }

    for (const auto& [blob, paint] : {std::pair{Red, Yellow}, std::pair{Blue, Purple}, std::pair{Blue, Color::White()}}) {
        painter->PaintBlob(*canvas, blob, paint, {0.0f, 0.0f}, 0.0f).MoveNext();
        painter->FinishAllAnimations();
    }
    const std::vector<Color> canvasBefore = Pixels(*canvas);
    view->Display(*canvas);
    view->layers().linesLayer->SetColor(Color::Clear());

    auto pixelAt = [&](glm::vec2 uv) {
        const glm::vec3 s = camera->WorldToScreenPoint(view->GetWorldPosition(uv));
        const int x = static_cast<int>(std::floor(s.x));
        const int y = static_cast<int>(std::floor(s.y));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < Size && y < Size);
        return target.ReadPixels32()[static_cast<size_t>(y) * Size + x];
    };
    const PaintingCanvasUI::Guide& guide = view->guide();
    // Each channel as the guide shader makes it, for any stripe between none and full: the tint of
    // `colour` (or white with the guide off), then `ink` of the symbol's shade (70% of the colour) over it.
    auto expectShade = [&](const Engine::Color32& seen, const Color& colour, bool tinted, float ink,
                           const std::string& what) {
        const float channels[3][2] = {{colour.r, seen.r / 255.0f}, {colour.g, seen.g / 255.0f},
                                      {colour.b, seen.b / 255.0f}};
        for (const auto& [want, got] : channels) {
            float ends[2];
            int e = 0;
            for (float amount : {guide.strength, guide.strength + guide.hatch}) {
                const float tint = tinted ? 1.0f + (want - 1.0f) * amount : 1.0f;
                ends[e++] = tint + (want * 0.7f - tint) * ink;
            }
            EXPECT_GE(got, std::min(ends[0], ends[1]) - 2.5f / 255.0f) << what;
            EXPECT_LE(got, std::max(ends[0], ends[1]) + 2.5f / 255.0f) << what;
        }
    };
    auto expectColour = [](const Engine::Color32& seen, const Color& colour, const std::string& what) {
        const Engine::Color32 want = Engine::Color32::FromColor(colour);
        EXPECT_TRUE(std::abs(seen.r - want.r) <= 2 && std::abs(seen.g - want.g) <= 2 &&
                    std::abs(seen.b - want.b) <= 2)
            << what << ": " << int{seen.r} << "," << int{seen.g} << "," << int{seen.b};
    };
    // Tiles of a quarter of the picture, every other row shifted by half a tile: the middles and edges of
    // tiles inside each region.
    const glm::vec2 greenMiddle{0.625f, 0.625f}, greenEdge{0.7625f, 0.625f};
    const glm::vec2 blueMiddle{0.75f, 0.375f}, blueEdge{0.875f, 0.375f};
    const glm::vec2 redMiddle{0.25f, 0.375f};
    const float ink = view->symbols().ink;
    ASSERT_GT(ink, 0.2f);

    auto expectGuideAlone = [&](const std::string& when) {
        for (const glm::vec2 at : {greenMiddle, greenEdge}) {
            expectShade(pixelAt(at), Green, true, 0.0f, "green, " + when);
        }
        for (const glm::vec2 at : {blueMiddle, blueEdge}) {
            expectShade(pixelAt(at), Blue, true, 0.0f, "blue, " + when);
        }
        expectColour(pixelAt(redMiddle), Yellow, "painted red, " + when);
    };

    pipeline.Prepare(world->scene);
    world->Step();
    EXPECT_FALSE(view->AreSymbolsShown()) << "off when absent";
    expectGuideAlone("switch absent");

    ColorSymbols::Store(prefs, true);
    world->Step();
    EXPECT_TRUE(view->IsGuideShown());
    EXPECT_TRUE(view->AreSymbolsShown());
    expectShade(pixelAt(greenMiddle), Green, true, ink, "green symbol");
    expectShade(pixelAt(greenEdge), Green, true, 0.0f, "green between symbols");
    expectShade(pixelAt(blueMiddle), Blue, true, ink, "blue symbol");
    expectShade(pixelAt(blueEdge), Blue, true, 0.0f, "blue between symbols");
    expectColour(pixelAt(redMiddle), Yellow, "painted red, symbols on");
    EXPECT_EQ(Pixels(*canvas), canvasBefore) << "the symbols only read the canvas";

    // Symbols without the guide: on plain white.
    ColorGuide::Store(prefs, false);
    world->Step();
    EXPECT_FALSE(view->IsGuideShown());
    EXPECT_TRUE(view->AreSymbolsShown());
    expectShade(pixelAt(greenMiddle), Green, false, ink, "green symbol on white");
    expectColour(pixelAt(greenEdge), Color::White(), "green between symbols, guide off");
    expectShade(pixelAt(blueMiddle), Blue, false, ink, "blue symbol on white");
    expectColour(pixelAt(redMiddle), Yellow, "painted red, guide off");

    // Both off: the plain picture; the guide alone again.
    ColorSymbols::Store(prefs, false);
    world->Step();
    EXPECT_FALSE(view->AreSymbolsShown());
    expectColour(pixelAt(greenMiddle), Color::White(), "green, both off");
    expectColour(pixelAt(blueMiddle), Color::White(), "blue, both off");
    ColorGuide::Store(prefs, true);
    world->Step();
    expectGuideAlone("switched off");
    EXPECT_EQ(Pixels(*canvas), canvasBefore);
}

// The canvas view publishes the shown painting's palette for the dudes' badges, with the atlas: one texel
// a colour, in palette order, only while the symbols are on; the view takes them away when it goes.
TEST_F(CanvasViewTest, TheSymbolPaletteIsTheShownPaintingsPaletteInOrder) {
    using CoreMechanic::Paintings::ColorSymbols;
    const int paletteId = Engine::Shader::PropertyToID(ColorSymbols::PaletteProperty);
    view->Display(*canvas);
    world->Step();
    EXPECT_EQ(Engine::Shader::globalProperties().GetTexture(paletteId), nullptr) << "not while off";

    ColorSymbols::Store(prefs, true);
    world->Step();
    auto* published = dynamic_cast<Engine::Texture2D*>(Engine::Shader::globalProperties().GetTexture(paletteId));
    ASSERT_NE(published, nullptr);
    ASSERT_EQ(published->width(), 3);
    EXPECT_EQ(published->height(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Engine::Color32::FromColor(published->GetPixel(i, 0)),
                  Engine::Color32::FromColor(painting->ActivePalette()[static_cast<size_t>(i)]))
            << i;
    }
    const int atlasId = Engine::Shader::PropertyToID(ColorSymbols::AtlasProperty);
    EXPECT_EQ(Engine::Shader::globalProperties().GetTexture(atlasId), view->symbols().atlas);

    Engine::GameObject::Destroy(view->gameObject());
    world->Step();
    EXPECT_EQ(Engine::Shader::globalProperties().GetTexture(paletteId), nullptr);
    EXPECT_EQ(Engine::Shader::globalProperties().GetTexture(atlasId), nullptr);
}

namespace {

// The hints' pulses, through the render pipeline from above, with the guide and the symbols off: at full
// strength the region asked for shows its own colour while its unpainted neighbour stays white; the
// all-regions pulse colours every unpainted region; painted pixels keep their paint, and the canvas is
// only read. Both at 0, the view draws the plain picture again, without the guide material.
TEST_F(CanvasViewTest, HintPulsesTintUnpaintedRegionsInTheViewOnly) {
    using CoreMechanic::Paintings::ColorGuide;
    constexpr int Size = 128;
    Engine::RenderPipeline pipeline{world->loop};
    Engine::RenderTexture target{Size, Size};
    camera->transform().SetPosition({0.0f, 25.0f, 0.0f});
    camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera->SetTargetTexture(&target, {Size, Size});
    ColorGuide::Store(prefs, false);

    painter->PaintBlob(*canvas, Red, Yellow, {0.0f, 0.0f}, 0.0f).MoveNext();
    painter->FinishAllAnimations();
    const std::vector<Color> canvasBefore = Pixels(*canvas);
    view->Display(*canvas);
    view->layers().linesLayer->SetColor(Color::Clear());
    auto pixelAt = [&](glm::vec2 uv) {
        const glm::vec3 s = camera->WorldToScreenPoint(view->GetWorldPosition(uv));
        const int x = static_cast<int>(std::floor(s.x));
        const int y = static_cast<int>(std::floor(s.y));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < Size && y < Size);
        return target.ReadPixels32()[static_cast<size_t>(y) * Size + x];
    };
    auto expectColour = [&](glm::vec2 uv, const Color& colour, const std::string& what) {
        const Engine::Color32 seen = pixelAt(uv);
        const Engine::Color32 want = Engine::Color32::FromColor(colour);
        EXPECT_TRUE(std::abs(seen.r - want.r) <= 2 && std::abs(seen.g - want.g) <= 2 &&
                    std::abs(seen.b - want.b) <= 2)
            << what << ": " << int{seen.r} << "," << int{seen.g} << "," << int{seen.b};
    };
    const glm::vec2 green{0.625f, 0.625f}, blue{0.75f, 0.375f}, red{0.25f, 0.375f};
    pipeline.Prepare(world->scene);
    world->Step();
    ASSERT_EQ(view->layers().mainLayer->material(), nullptr);
    expectColour(green, Color::White(), "green, no hint");

    view->SetHintPulse(Green, 1.0f, 0.0f);
    world->Step();
    expectColour(green, Green, "green, its region pulsing");
    expectColour(blue, Color::White(), "blue, not asked for");
    expectColour(red, Yellow, "painted red");

    view->SetHintPulse(Green, 0.0f, 1.0f);
    world->Step();
    expectColour(green, Green, "green, all pulsing");
    expectColour(blue, Blue, "blue, all pulsing");
    expectColour(red, Yellow, "painted red, all pulsing");
    EXPECT_EQ(Pixels(*canvas), canvasBefore) << "the pulses only read the canvas";

    view->SetHintPulse(Green, 0.0f, 0.0f);
    world->Step();
    EXPECT_EQ(view->layers().mainLayer->material(), nullptr);
    expectColour(green, Color::White(), "green, the hint over");
    expectColour(blue, Color::White(), "blue, the hint over");
}

}  // namespace
