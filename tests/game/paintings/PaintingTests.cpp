/*
 * Tests Painting objects built in memory: what they hold and hand out, how their enum names are
 * parsed, and how their pictures are loaded and released on demand. The first group passes
 * textures straight to the constructor. The second uses OnDemandPainting, whose pictures arrive
 * through LoadStep or Load and whose counter shows how often they were read. The last tests call
 * KeepResident and KeepLevelPaintingsResident repeatedly, as a frame loop would, and check which
 * paintings hold pictures after each call.
 */
#include "game/paintings/Painting.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/PainterFixture.h"
#include "game/paintings/PaintingError.h"

namespace {

using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Blob;
using CoreMechanic::Paintings::CreateCanvasParameters;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;

// Builds a painting with fixed contents: two palette colours, one blob, hash code 42. A mask
// passed in should have the given width and height, since the outline is made from those numbers
// and not from the mask.
std::unique_ptr<Painting> MakePainting(int maskWidth, int maskHeight,
                                       std::unique_ptr<Engine::Texture2D> mask = {}) {
    if (!mask) {
        mask = std::make_unique<Engine::Texture2D>(maskWidth, maskHeight);
    }
    return std::make_unique<Painting>(
        std::move(mask),
        std::make_unique<Engine::Texture2D>(maskWidth, maskHeight, Engine::TextureFormat::RGBA8, false),
        nullptr, std::vector<Engine::Color>{{1, 0, 0, 1}, {0, 0, 1, 1}},
        std::vector<Blob>{Blob({1, 0, 0, 1}, {0.25f, 0.5f}, 100.0f, 12.0f)},
        BehaviourOverrides::TutorialPatrol, std::vector<Modifier>{Modifier::PaintBlob, Modifier::None}, 42);
}

TEST(CreateCanvasParameters, TakesItsSizeFromTheMask) {
    auto tall = MakePainting(1024, 2048);
    const CreateCanvasParameters parameters(*tall);
    // Compares addresses: the parameters refer to the painting they were made from and hold no
    // copy, so the painting has to outlive them.
    EXPECT_EQ(&parameters.Origin(), tall.get());
    EXPECT_EQ(parameters.Width(), 1024);
    EXPECT_EQ(parameters.Height(), 2048);

    // Two paintings of equal size still give parameters that can be told apart by their origin.
    auto a = MakePainting(300, 200);
    auto b = MakePainting(300, 200);
    const CreateCanvasParameters pa(*a);
    const CreateCanvasParameters pb(*b);
    EXPECT_EQ(pa.Width(), pb.Width());
    EXPECT_EQ(pa.Height(), pb.Height());
    EXPECT_NE(&pa.Origin(), &pb.Origin());
}

TEST(Painting, ListsAreLiveAndTheBehaviourCanBeChanged) {
    auto painting = MakePainting(4, 4);
    // A const view of the same object, so the checks below go through the read-only accessors and
    // see what was changed through the others.
    const Painting& reader = *painting;

    // Making a won painting plain, as progression does.
    painting->SetBehaviour(BehaviourOverrides::Default);
    painting->Modifiers().clear();
    painting->Blobs()[0].SetRadius(30.0f);
    painting->ActivePalette().push_back({0, 1, 0, 1});

    EXPECT_EQ(reader.Behaviour(), BehaviourOverrides::Default);
    EXPECT_TRUE(reader.Modifiers().empty());
    EXPECT_FLOAT_EQ(reader.Blobs()[0].Radius(), 30.0f);
    // MakePainting supplies two colours and one was added, which works only if the accessor hands
    // out the list itself.
    EXPECT_EQ(reader.ActivePalette().size(), 3u);
    EXPECT_EQ(reader.HashCode(), 42);
}

// The mask and the outline are each left out in turn. The effect is null in both calls, but that
// is allowed, as MakePainting does the same.
TEST(Painting, NeedsAMaskAndAnOutline) {
    EXPECT_THROW(Painting(nullptr, std::make_unique<Engine::Texture2D>(2, 2), nullptr, {}, {},
                          BehaviourOverrides::Default, {}, 1),
                 std::invalid_argument);
    EXPECT_THROW(Painting(std::make_unique<Engine::Texture2D>(2, 2), nullptr, nullptr, {}, {},
                          BehaviourOverrides::Default, {}, 1),
                 std::invalid_argument);
}

TEST(Painting, MaskSamplesClampAtTheEdges) {
    // Left column red, right column blue: a bilinear sample at the left edge must not wrap to the right.
    auto mask = std::make_unique<Engine::Texture2D>(2, 1);
    mask->SetPixel(0, 0, {1, 0, 0, 1});
    mask->SetPixel(1, 0, {0, 0, 1, 1});
    auto painting = MakePainting(2, 1, std::move(mask));
    // In a texture two pixels wide the pixel centres lie at 0.25 and 0.75. A sample at 0 is half a
    // pixel left of the first centre, so with wrapping it would be an even mix of red and blue;
    // clamped, it is pure red. The test sets no wrap mode itself.
    EXPECT_EQ(painting->MaskTexture().GetPixelBilinear(0.0f, 0.5f), Engine::Color(1, 0, 0, 1));
    EXPECT_EQ(painting->MaskTexture().GetPixelBilinear(1.0f, 0.5f), Engine::Color(0, 0, 1, 1));
}

TEST(PaintingNames, NameTheFixedEnumValues) {
    using CoreMechanic::Dudes::Behaviours::ParseBehaviourOverrides;
    // These numbers are fixed: inserting or reordering enum values fails here, while a new one at
    // the end would need a change to the check of value 5 below.
    const std::pair<const char*, int> behaviours[] = {{"Default", 0},
                                                      {"TutorialWarpAndWave", 1},
                                                      {"TutorialPatrol", 2},
                                                      {"Patrol", 3},
                                                      {"DefaultNoBombs", 4}};
    for (const auto& [name, value] : behaviours) {
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(ParseBehaviourOverrides(name).has_value()) << name;
        EXPECT_EQ(static_cast<int>(*ParseBehaviourOverrides(name)), value) << name;
        EXPECT_EQ(ToString(static_cast<BehaviourOverrides>(value)), name);
    }
    // Names are matched with their case, and an unknown one gives an empty result, not a default.
    EXPECT_EQ(ParseBehaviourOverrides("default"), std::nullopt);
    EXPECT_EQ(ToString(static_cast<BehaviourOverrides>(5)), "?");

    using CoreMechanic::Paintings::ParseModifier;
    // An empty optional never equals a value, so these lines also fail when the name is not
    // recognised.
    EXPECT_EQ(ParseModifier("None"), static_cast<Modifier>(0));
    EXPECT_EQ(ParseModifier("PaintBlob"), static_cast<Modifier>(1));
    EXPECT_EQ(ToString(Modifier::PaintBlob), "PaintBlob");
    EXPECT_EQ(ParseModifier("Paint"), std::nullopt);
}

}  // namespace

namespace OnDemand {

using CoreMechanic::Paintings::KeepResident;
using CoreMechanic::Paintings::PaintingError;
using PaintingsTesting::OnDemandPainting;

TEST(OnDemandPainting, PicturesComeInStepsAndGoOnRelease) {
    // Shared with the painting, so the test can read the count of picture loads while the painting
    // raises it.
    auto loads = std::make_shared<int>(0);
    auto painting = OnDemandPainting(5, loads);
    EXPECT_FALSE(painting->IsLoaded());
    // Asking for a picture that is not loaded is a mistake of the caller and gives a logic_error,
    // not the PaintingError used for faulty files.
    EXPECT_THROW(painting->MaskTexture(), std::logic_error);
    EXPECT_EQ(painting->Blobs().size(), 3u);  // the description is there all along

    // LoadStep returns false while work is left and true once the pictures are in; here that takes
    // two steps.
    EXPECT_FALSE(painting->LoadStep());
    EXPECT_TRUE(painting->LoadStep());
    ASSERT_TRUE(painting->IsLoaded());
    EXPECT_EQ(painting->MaskTexture().GetPixel(10, 10), PaintingsTesting::Red);
    EXPECT_EQ(painting->MaskTexture().wrapMode(), Engine::TextureWrapMode::Clamp);

    painting->Release();
    EXPECT_FALSE(painting->IsLoaded());
    EXPECT_EQ(painting->MaskSize(), glm::ivec2(64, 64));  // still known: the canvas is sized by it
    painting->Load();
    EXPECT_TRUE(painting->IsLoaded());
    // The two steps counted as one load and the call to Load as the second.
    EXPECT_EQ(*loads, 2);
}

TEST(OnDemandPainting, ReleasingTheOutlineKeepsTheMaskAndALoadBringsTheOutlineBackBesideIt) {
    auto loads = std::make_shared<int>(0);
    auto painting = OnDemandPainting(6, loads);
    painting->Load();
    // The address is kept to show later that the mask is the very same object and not an equal
    // copy.
    const Engine::Texture2D* mask = &painting->MaskTexture();

    painting->ReleaseOutline();
    EXPECT_FALSE(painting->IsLoaded());
    EXPECT_TRUE(painting->HasMask());
    EXPECT_EQ(&painting->MaskTexture(), mask);  // still sampled by a wash-out under way
    EXPECT_EQ(painting->MaskTexture().GetPixel(10, 10), PaintingsTesting::Red);
    EXPECT_THROW(painting->Outline(), std::logic_error);
    // After the outline is released, Effect throws too and does not return null, because null
    // means that the painting has no effect.
    EXPECT_THROW(painting->Effect(), std::logic_error);

    painting->Load();
    EXPECT_TRUE(painting->IsLoaded());
    // The second load reads the pictures again, yet the mask already held stays in place, so
    // pointers to it remain valid until Release.
    EXPECT_EQ(*loads, 2);
    EXPECT_EQ(&painting->MaskTexture(), mask) << "the mask in use is kept, not swapped for the new copy";
    EXPECT_NO_THROW(painting->Outline());

    painting->Release();
    EXPECT_FALSE(painting->HasMask());
}

TEST(OnDemandPainting, AFailedLoadIsKeptAndThrownAgainWithoutTouchingTheFilesAgain) {
    auto loads = std::make_shared<int>(0);
    auto painting = OnDemandPainting(5, loads, "house/mask.png: cannot be decoded as PNG");
    EXPECT_THROW(painting->LoadStep(), PaintingError);
    // The failure is stored as text in the painting. Load then throws it again without another
    // read, which is why the count stays at 1.
    ASSERT_TRUE(painting->LoadFailure().has_value());
    EXPECT_EQ(*painting->LoadFailure(), "house/mask.png: cannot be decoded as PNG");
    EXPECT_THROW(painting->Load(), PaintingError);
    EXPECT_EQ(*loads, 1);
    EXPECT_FALSE(painting->IsLoaded());
}

TEST(OnDemandPainting, FilesThatHaveNotArrivedAreWaitedForWithoutReadingThemOrFailing) {
    auto loads = std::make_shared<int>(0);
    auto painting = OnDemandPainting(5, loads);
    auto arrived = std::make_shared<bool>(false);
    // The lambda holds the shared flag and not its value, so a later change of the flag shows at
    // the next question.
    painting->SetPendingCheck([arrived] { return !*arrived; });
    EXPECT_TRUE(painting->Pending());
    // False covers both "more steps to go" and "files not here yet"; only Pending tells them
    // apart.
    EXPECT_FALSE(painting->LoadStep());
    EXPECT_FALSE(painting->LoadStep());
    EXPECT_EQ(*loads, 0);
    EXPECT_FALSE(painting->LoadFailure().has_value());
    // Load cannot wait, so calling it too early is a logic_error. It is not stored as a failure,
    // since the same call succeeds below once the files are there.
    EXPECT_THROW(painting->Load(), std::logic_error) << "its callers wait while it is pending";

    *arrived = true;
    EXPECT_FALSE(painting->Pending());
    painting->Load();
    EXPECT_TRUE(painting->IsLoaded());
    EXPECT_EQ(*loads, 1);
    *arrived = false;
    EXPECT_FALSE(painting->Pending()) << "loaded pictures are not pending";
}

TEST(KeepResident, APaintingWhoseFilesHaveNotArrivedIsPassedOverForTheNextWanted) {
    auto waitedLoads = std::make_shared<int>(0);
    auto waited = OnDemandPainting(1, waitedLoads);
    waited->SetPendingCheck([] { return true; });
    auto next = OnDemandPainting(2);
    const std::vector<Painting*> all = {waited.get(), next.get()};
    const std::vector<Painting*> wanted = {waited.get(), next.get()};
    // These two calls are the two steps of the second painting, as the first is skipped while
    // pending.
    EXPECT_TRUE(KeepResident(all, wanted, {}));
    EXPECT_TRUE(KeepResident(all, wanted, {}));
    EXPECT_TRUE(next->IsLoaded());
    // False means that nothing can be done now, not that every wanted painting is loaded: the
    // first is still waiting.
    EXPECT_FALSE(KeepResident(all, wanted, {}));
    EXPECT_EQ(*waitedLoads, 0);
    EXPECT_FALSE(waited->LoadFailure().has_value());
}

TEST(KeepResident, LoadsTheWantedAStepAtATimeAndReleasesWhatIsNeitherWantedNorInUse) {
    auto shown = OnDemandPainting(1);
    auto current = OnDemandPainting(2);
    auto next = OnDemandPainting(3);
    auto old = OnDemandPainting(4);
    shown->Load();
    old->Load();
    const std::vector<Painting*> all = {shown.get(), current.get(), next.get(), old.get()};
    const std::vector<Painting*> wanted = {current.get(), next.get()};
    // The list of paintings in use may hold null entries, which are passed over.
    const std::vector<const Painting*> inUse = {shown.get(), nullptr};

    // One call releases what is no longer needed and also takes one loading step, so the old
    // painting is gone while the current one is only half loaded.
    EXPECT_TRUE(KeepResident(all, wanted, inUse));
    EXPECT_FALSE(old->IsLoaded());
    EXPECT_TRUE(shown->IsLoaded());
    EXPECT_FALSE(current->IsLoaded()) << "one step a call";
    int calls = 1;
    while (KeepResident(all, wanted, inUse)) {
        ++calls;
    }
    // The first call and three in the loop make the four steps for two paintings; the fifth call
    // finds nothing to do and returns false.
    EXPECT_EQ(calls, 4);  // two steps each
    EXPECT_TRUE(current->IsLoaded());
    EXPECT_TRUE(next->IsLoaded());
    EXPECT_TRUE(shown->IsLoaded());

    // With nothing in use any more, the shown painting is released because it is not among the
    // wanted.
    KeepResident(all, wanted, {});
    EXPECT_FALSE(shown->IsLoaded());
    EXPECT_TRUE(current->IsLoaded());
}

TEST(KeepResident, APaintingThatFailsIsLeftForTheNextWanted) {
    auto broken = OnDemandPainting(1, std::make_shared<int>(), "broken/mask.png: missing or cannot be opened");
    auto next = OnDemandPainting(2);
    const std::vector<Painting*> all = {broken.get(), next.get()};
    const std::vector<Painting*> wanted = {broken.get(), next.get()};
    // The PaintingError does not leave KeepResident. The failed attempt counts as this call's
    // step, so the result is true.
    EXPECT_TRUE(KeepResident(all, wanted, {}));  // the failing step, kept by the painting
    EXPECT_TRUE(broken->LoadFailure().has_value());
    EXPECT_TRUE(KeepResident(all, wanted, {}));
    EXPECT_TRUE(KeepResident(all, wanted, {}));
    EXPECT_TRUE(next->IsLoaded());
    // A painting with a stored failure is not tried again; otherwise this would return true on
    // every call and a loop on the result would never end.
    EXPECT_FALSE(KeepResident(all, wanted, {}));
}

// A won level hands over: the provider moves on to the next painting while the level just left is still
// shown, until the level loop takes the new one up. At no point are three paintings' pictures held.
TEST(KeepLevelPaintingsResident, TheNextWaitsUntilTheLevelLeftIsLetGo) {
    using CoreMechanic::Paintings::KeepLevelPaintingsResident;
    auto left = OnDemandPainting(1);
    auto current = OnDemandPainting(2);
    auto next = OnDemandPainting(3);
    left->Load();
    current->Load();
    const std::vector<Painting*> all = {left.get(), current.get(), next.get()};
    const auto loaded = [&all] {
        return std::count_if(all.begin(), all.end(), [](const Painting* p) { return p->IsLoaded(); });
    };

    // The painting left behind is still in use, so it and the current one already make two.
    // Entries may repeat.
    const std::vector<const Painting*> handingOver = {left.get(), current.get(), left.get()};
    // Two steps would load the next painting, so five frames are enough to show that it is really
    // held back.
    for (int frame = 0; frame < 5; ++frame) {
        KeepLevelPaintingsResident(all, *current, next.get(), handingOver);
        EXPECT_LE(loaded(), 2) << "frame " << frame;
    }
    EXPECT_TRUE(left->IsLoaded());
    EXPECT_TRUE(current->IsLoaded());
    EXPECT_FALSE(next->IsLoaded());

    const std::vector<const Painting*> takenUp = {current.get(), current.get(), nullptr};
    int steps = 0;
    // The left painting is no longer in use, so its pictures can go before the next ones come, and
    // the count stays at two or below after every step.
    while (KeepLevelPaintingsResident(all, *current, next.get(), takenUp)) {
        ++steps;
        EXPECT_LE(loaded(), 2);
    }
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(left->IsLoaded());
    EXPECT_TRUE(next->IsLoaded());

    // A painting that is both the one left and the next (a cycle of two) is simply kept.
    const std::vector<const Painting*> leftIsNext = {next.get(), nullptr, nullptr};
    EXPECT_FALSE(KeepLevelPaintingsResident(all, *current, next.get(), leftIsNext));
    EXPECT_TRUE(current->IsLoaded());
    EXPECT_TRUE(next->IsLoaded());
}

}  // namespace OnDemand
