// The level in progress across runs: what a tap leaves in the store, a new run on the same store (only what
// was committed survives, as after a kill) painting it back at once with its waypoints visited, the bar and
// the win counting those regions, restarts and wins clearing it, and stored text that cannot be used.
#include "game/flow/PaintingInProgress.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/Instantiator.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/BehaviourProvider.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/Gameplay.h"
#include "game/flow/LevelFakes.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PaintingProvider.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/paintings/PainterFixture.h"
#include "support/TestWorld.h"

namespace {

using namespace FlowTesting;
using namespace PaintingsTesting;
using CoreMechanic::Gameplay;
using CoreMechanic::LevelManager;
using CoreMechanic::PaintingInProgress;
using CoreMechanic::PaintingProvider;
using CoreMechanic::Dudes::ClickHandleStrategy;

constexpr int32_t FirstHash = 101;
constexpr int32_t SecondHash = 202;
constexpr int Frames(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

// Red, green, blue as the store writes them.
constexpr const char* RedHex = "#FF0000FF";
constexpr const char* GreenHex = "#00FF00FF";
constexpr const char* BlueHex = "#0000FFFF";

std::string Stored(int32_t hash, const std::vector<std::pair<int, const char*>>& regions) {
    std::string text = "{\"hashCode\":" + std::to_string(hash) + ",\"regions\":[";
    for (size_t i = 0; i < regions.size(); ++i) {
        text += (i > 0 ? "," : "") + std::string("{\"index\":") + std::to_string(regions[i].first) +
                ",\"color\":\"" + regions[i].second + "\"}";
    }
    return text + "]}";
}

// One run of the game over a store that outlives it: the real loop, painter, canvas view and waypoints
// with the stand-ins of the level loop's tests. A new run reads only what the last one committed.
class ResumeTest : public PainterTest {
protected:
    // Everything one run of the game makes, in the order it goes.
    struct Run {
        Engine::PlayerPrefs prefs;
        TestWorld world;
        Engine::Container container;
        Engine::TemplateLibrary templates{std::filesystem::path(PD_ASSETS_DIR) / "templates"};
        Log log;
        FakeDudes dudes{log};
        FakeBombs bombs{log};
        FakeInput input;
        FakeSpawns spawns;
        FakeTasks tasks;
        FakeSound sound;
        FakeHaptics haptics;
        StandInUI ui;
        std::unique_ptr<CoreMechanic::Dudes::WaypointManager> waypoints;
        std::unique_ptr<LevelManager> levelManager;
        std::unique_ptr<PaintingProvider> provider;
        std::unique_ptr<CoreMechanic::Dudes::Behaviours::BehaviourProvider> behaviours;
        std::unique_ptr<Gameplay> gameplay;
        Engine::CancellationTokenSource loopCts;
        Engine::Task<> loop;

        explicit Run(Engine::IPrefsBackend& backend) : prefs(backend) {}
        ~Run() {
            loopCts.Cancel();
            loop = {};
            world.loop.Tasks().DestroyDetached();
            gameplay.reset();
        }
        int Count(const std::string& entry) const {
            return static_cast<int>(std::count(log.begin(), log.end(), entry));
        }
    };

    void SetUp() override {
        PainterTest::SetUp();
        paintings.push_back(LevelPainting(FirstHash));
        paintings.push_back(LevelPainting(SecondHash));
    }
    void TearDown() override {
        run.reset();
        PainterTest::TearDown();
    }

    static std::unique_ptr<Painting> LevelPainting(int32_t hash) {
        return std::make_unique<Painting>(
            MakeMask(64, 64), std::make_unique<Engine::Texture2D>(1, 1), nullptr, std::vector<Color>{Red, Green, Blue},
            std::vector<Blob>{Blob(Red, {0.25f, 0.5f}, 0.3f, 10.0f), Blob(Green, {0.75f, 0.75f}, 0.1f, 10.0f),
                              Blob(Blue, {0.75f, 0.25f}, 0.1f, 10.0f)},
            BehaviourOverrides::DefaultNoBombs, std::vector<Modifier>{}, hash);
    }

    // Ends the run before as a kill would (what it had committed stays, nothing else: no clean-up of its
    // own reaches the store) and starts a new one on the store.
    void Launch() {
        const Engine::MemoryPrefsBackend survived = backend;
        run.reset();
        backend = survived;
        Engine::Time::Reset();
        run = std::make_unique<Run>(backend);
        Run& r = *run;
        Engine::GameObject& cameraObject = r.world.scene.CreateGameObject("Camera");
        r.container.BindInstance<Engine::Camera>(cameraObject.AddComponent<Engine::Camera>());
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(r.templates);
        r.waypoints = std::make_unique<CoreMechanic::Dudes::WaypointManager>(dudesConfig);
        r.levelManager = std::make_unique<LevelManager>(r.dudes, r.bombs, *r.waypoints, r.input);
        r.levelManager->Completed().Subscribe([&r] { r.log.push_back("all visited"); });
        r.provider = std::make_unique<PaintingProvider>(
            std::vector<Painting*>{paintings[0].get(), paintings[1].get()}, r.prefs);
        r.behaviours = std::make_unique<CoreMechanic::Dudes::Behaviours::BehaviourProvider>(r.spawns, r.spawns,
                                                                                           r.tasks, r.tasks, r.tasks);
        r.gameplay = std::make_unique<Gameplay>(Engine::Instantiator(r.templates, r.world.scene, r.container),
                                                *painter, *r.provider, config, dudesConfig, *r.behaviours, r.ui,
                                                r.sound, r.haptics, *r.levelManager);
        r.gameplay->LevelCompleted().Subscribe([&r] { r.log.push_back("completed"); });
        r.loop = r.gameplay->GameLoop(r.loopCts.Token());
    }

    // Taps a thing of `color` at `uv` of the canvas; the frame's commit follows.
    void Tap(glm::vec2 uv, Color color, ClickHandleStrategy answer = ClickHandleStrategy::PaintBlob) {
        Run& r = *run;
        const glm::vec3 at = r.gameplay->PaintingCanvasView().GetWorldPosition(uv);
        TapTarget& target = TapTarget::Make(r.world.scene, at, color, answer);
        r.input.rays.Invoke(RayDownOnto(at));
        r.world.scene.Destroy(target.gameObject());
        Step(1);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            run->world.Step(1);
            run->prefs.CommitFrame();  // as the program's frame loop does at the end of every frame
        }
    }
    // What a kill would leave under `key`; empty when absent.
    std::string Committed(std::string_view key) const {
        const auto found = backend.Values().find(key);
        return found == backend.Values().end() ? std::string() : std::get<std::string>(found->second);
    }
    void SetCommitted(std::string_view key, std::string_view value) {
        Engine::PlayerPrefs prefs(backend);
        prefs.SetString(key, value);
        prefs.CommitFrame();
    }
    const CoreMechanic::Paintings::PaintingCanvas& Canvas() const { return *run->gameplay->Canvas(); }
    // Pixels of the canvas that break "in `box` `inside`, in the other two region boxes `others`".
    int WrongInRegions(const std::vector<std::pair<Box, Color>>& expected) const {
        return Count(Canvas(), [&](int x, int y, const Color& p) {
            for (const auto& [box, color] : expected) {
                if (box.Contains(x, y)) {
                    return !Near(p, color);
                }
            }
            return false;
        });
    }

    Configs::PaintingsConfig config = Config();
    Configs::DudesConfig dudesConfig =
        Configs::DudesConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/DudesConfig.json");
    std::vector<std::unique_ptr<Painting>> paintings;
    Engine::MemoryPrefsBackend backend;
    std::unique_ptr<Run> run;
};

TEST_F(ResumeTest, EveryPaintOrWashIsCommittedInTheStoredFormWithTheFrame) {
    Launch();
    EXPECT_EQ(Committed(PaintingInProgress::Key), "") << "nothing painted, nothing stored";
    Tap({0.75f, 0.25f}, Green);  // the blue region in green
    EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{2, GreenHex}}));
    Tap({0.25f, 0.5f}, Red);
    EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{0, RedHex}, {2, GreenHex}}));
    Tap({0.75f, 0.25f}, Blue);  // painted again: its last colour
    EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{0, RedHex}, {2, BlueHex}}));
    Tap({0.25f, 0.5f}, Color(0.1f, 0.1f, 0.1f, 1.0f), ClickHandleStrategy::ClearBlob);
    EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{2, BlueHex}}));
    Tap({0.75f, 0.25f}, Color(0.1f, 0.1f, 0.1f, 1.0f), ClickHandleStrategy::ClearBlob);
    EXPECT_EQ(Committed(PaintingInProgress::Key), "") << "all washed: nothing to resume";
    EXPECT_EQ(PaintingInProgress::ToJson(FirstHash, {{0, Red}, {1, Color(0.5f, 0.25f, 1.0f, 1.0f)}}),
              Stored(FirstHash, {{0, RedHex}, {1, "#8040FFFF"}}));
}

TEST_F(ResumeTest, ANewRunPaintsTheRegionsBackAtOnceAndCountsThemForTheBarAndTheWin) {
    Launch();
    Tap({0.25f, 0.5f}, Red);
    Tap({0.75f, 0.25f}, Green);
    Step(Frames(0.2));  // killed in the middle of the paint animations

    Launch();
    Run& r = *run;
    // No frame has passed: painted at once, not animated.
    EXPECT_EQ(WrongInRegions({{RedBox, Red}, {BlueBox, Green}, {GreenBox, Color::Clear()}}), 0);
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(r.levelManager->VisitedWaypointCount(), 2);
    EXPECT_EQ(r.levelManager->CorrectWaypointCount(), 1) << "the waypoints keep the colours they were painted";
    EXPECT_EQ(r.ui.bar.target, 3);
    EXPECT_EQ(r.ui.bar.progress, (std::vector<int>{2}));
    EXPECT_EQ(r.Count("all visited"), 0);

    // One tap wins it.
    Tap({0.75f, 0.75f}, Green);
    EXPECT_EQ(r.Count("all visited"), 1);
    EXPECT_EQ(r.ui.bar.progress.back(), 3);
    Step(Frames(0.5) + 2);
    ASSERT_NE(r.ui.live, nullptr) << "the next button";
    r.ui.live->clicked.Invoke();
    Step(1);
    EXPECT_EQ(r.Count("completed"), 1);
    EXPECT_EQ(Committed(PaintingInProgress::Key), "") << "a win clears it, in the win's own commit";
    EXPECT_EQ(backend.DurableValues().count(std::string(PaintingInProgress::Key)), 0u);

    // The next painting starts blank, and so does the next run.
    Step(Frames(3.0));
    EXPECT_EQ(&r.gameplay->CurrentPainting(), paintings[1].get());
    EXPECT_EQ(r.levelManager->VisitedWaypointCount(), 0);
    Launch();
    EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 0);
    EXPECT_EQ(&run->gameplay->CurrentPainting(), paintings[1].get());
}

TEST_F(ResumeTest, ALevelKilledWithEveryRegionPaintedComesBackWonAndWaitsForTheNextButton) {
    Launch();
    Tap({0.25f, 0.5f}, Red);
    Tap({0.75f, 0.75f}, Green);
    Tap({0.75f, 0.25f}, Blue);
    Step(Frames(0.5) + 2);
    ASSERT_NE(run->ui.live, nullptr);  // killed while the next button waits: no win recorded yet

    Launch();
    Run& r = *run;
    EXPECT_EQ(r.Count("all visited"), 1);
    EXPECT_EQ(r.ui.bar.progress, (std::vector<int>{3}));
    Step(Frames(0.5) + 2);
    ASSERT_NE(r.ui.live, nullptr) << "the resumed level is won without a tap";
    r.ui.live->clicked.Invoke();
    Step(1);
    EXPECT_EQ(r.provider->PaintingsCollected(), 2);
    EXPECT_EQ(Committed(PaintingInProgress::Key), "");
}

TEST_F(ResumeTest, ClosingTheGameMidLevelKeepsItForTheNextRun) {
    Launch();
    Tap({0.75f, 0.75f}, Blue);
    run->loopCts.Cancel();  // the scene ends
    Step(2);
    ASSERT_TRUE(run->loop.IsCompleted());
    run->prefs.Save();
    Launch();
    EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 1);
    EXPECT_EQ(WrongInRegions({{GreenBox, Blue}, {RedBox, Color::Clear()}, {BlueBox, Color::Clear()}}), 0);
}

TEST_F(ResumeTest, ARestartClearsIt) {
    Launch();
    Tap({0.25f, 0.5f}, Red);
    run->ui.hud.restartClicked.Invoke();
    Step(1);
    EXPECT_EQ(Committed(PaintingInProgress::Key), "");
    Step(Frames(0.6) + 5);
    EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 0);
    // A tap of the replayed level is stored again.
    Tap({0.25f, 0.5f}, Red);
    EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{0, RedHex}}));
}

// Stored text that cannot be used: kept aside, a warning, and the painting starts blank.
TEST_F(ResumeTest, StoredTextThatCannotBeUsedIsKeptAsideWithAWarningAndThePaintingStartsBlank) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;
    };
    const std::string huge = "{\"hashCode\":101,\"regions\":[" + std::string(200000, ' ') + "]}";
    const Case cases[] = {
        {"malformed JSON", R"({"hashCode":101,"regions":[{"index":0,"color":"#FF0000FF"})", "does not parse"},
        {"not an object", "[1,2]", "does not parse"},
        {"no hash code", R"({"regions":[]})", "has no hash code"},
        {"region out of range", Stored(FirstHash, {{3, RedHex}}), "has region 3, and the painting has 3"},
        {"negative region", Stored(FirstHash, {{-1, RedHex}}), "has region -1"},
        {"region twice", Stored(FirstHash, {{0, RedHex}, {0, GreenHex}}), "has region 0 twice"},
        {"colour not in the palette", Stored(FirstHash, {{0, "#FFFF00FF"}}), "not a colour of the painting's palette"},
        {"colour not a colour", Stored(FirstHash, {{0, "red"}}), "not a colour of the painting's palette"},
        {"region without a colour", R"({"hashCode":101,"regions":[{"index":0}]})", "without an index and a colour"},
        {"huge input", huge, "is " + std::to_string(huge.size()) + " characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.reset();
        backend = Engine::MemoryPrefsBackend();
        SetCommitted(PaintingInProgress::Key, c.text);
        const Engine::LogCapture capture;
        Launch();
        EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, c.problem), 1u);
        EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, "PaintingInProgress.corrupt"), 1u);
        EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 0);
        EXPECT_EQ(CountColor(Canvas(), Color::Clear()), 64 * 64);
        EXPECT_TRUE(run->ui.bar.progress.empty());
        Step(1);
        EXPECT_EQ(Committed(PaintingInProgress::BackupKey), c.text) << "kept, not lost";
        EXPECT_EQ(Committed(PaintingInProgress::Key), "");
        // The level is played as usual, and stores its taps again.
        Tap({0.25f, 0.5f}, Red);
        EXPECT_EQ(Committed(PaintingInProgress::Key), Stored(FirstHash, {{0, RedHex}}));
    }
}

// Left by another painting (the player has moved on to one out of the configured order): not damage, and
// not resumed here.
TEST_F(ResumeTest, AStoredFormOfAnotherPaintingIsDroppedWithoutAWarning) {
    SetCommitted(PaintingInProgress::Key, Stored(SecondHash, {{0, RedHex}}));
    const Engine::LogCapture capture;
    Launch();
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, "PaintingInProgress"), 0u);
    EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 0);
    EXPECT_EQ(CountColor(Canvas(), Color::Clear()), 64 * 64);
    Step(1);
    EXPECT_EQ(Committed(PaintingInProgress::Key), "");
    EXPECT_EQ(Committed(PaintingInProgress::BackupKey), "") << "nothing kept aside";
}

TEST_F(ResumeTest, AnIntegerUnderTheKeyIsKeptAsideToo) {
    {
        Engine::PlayerPrefs prefs(backend);
        prefs.SetInt(PaintingInProgress::Key, 5);
        prefs.CommitFrame();
    }
    const Engine::LogCapture capture;
    Launch();
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, "PaintingInProgress.corrupt"), 1u);
    EXPECT_EQ(run->levelManager->VisitedWaypointCount(), 0);
    EXPECT_EQ(run->prefs.GetInt(PaintingInProgress::BackupKey, 0), 5);
}

}  // namespace

namespace {

// The room reserved for a painting's progress holds its longest stored form exactly: every region painted,
// the widest index each, the longest hash code. Less would allocate during play, and this is what
// Reserve asks of the store.
TEST(PaintingInProgressRoomTest, StoredLengthIsTheLongestStoredFormOfThatManyRegions) {
    for (const size_t blobs : {size_t{1}, size_t{9}, size_t{10}, size_t{11}, size_t{100}, size_t{1000}}) {
        std::vector<PaintingInProgress::Region> widest(blobs, {static_cast<int>(blobs - 1), Engine::Color(1, 1, 1, 1)});
        std::vector<PaintingInProgress::Region> inOrder;
        for (size_t i = 0; i < blobs; ++i) {
            inOrder.push_back({static_cast<int>(i), Engine::Color(0.5f, 0.25f, 1, 1)});
        }
        const size_t room = PaintingInProgress::StoredLength(blobs);
        EXPECT_EQ(PaintingInProgress::ToJson(INT32_MIN, widest).size(), room) << blobs << " regions";
        EXPECT_LE(PaintingInProgress::ToJson(INT32_MIN, inOrder).size(), room) << blobs << " regions";
    }
}

}  // namespace
