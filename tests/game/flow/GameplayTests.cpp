// The level loop end to end on the real painter, canvas view and waypoints, with recording stand-ins for
// dudes, bombs, sound, haptics and panels: level start, the win with its next button, restarts in both
// places, fade-in rules, modifiers, and what a tap on a dude or a bomb does.
#include "game/flow/Gameplay.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/Instantiator.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/BehaviourProvider.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/IWinCelebration.h"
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
using CoreMechanic::PaintingProvider;
using CoreMechanic::Dudes::ClickHandleStrategy;

constexpr int32_t FirstHash = 101;
constexpr int32_t SecondHash = 202;

// Frames of 1/60 s; the shipped paint time is 0.6 s and the panel's sweep 0.9 s.
constexpr int Frames(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

// The painter of the paintings tests (shipped shaders, the noise texture) drives the loop's canvas.
class LevelLoopTest : public PainterTest {
protected:
    void SetUp() override {
        PainterTest::SetUp();
        Engine::Time::Reset();
        world = std::make_unique<TestWorld>();
        Engine::GameObject& cameraObject = world->scene.CreateGameObject("Camera");
        camera = &cameraObject.AddComponent<Engine::Camera>();
        container.BindInstance<Engine::Camera>(*camera);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(templates);

        paintings.push_back(LevelPainting(FirstHash));
        paintings.push_back(LevelPainting(SecondHash));

        waypoints = std::make_unique<CoreMechanic::Dudes::WaypointManager>(dudesConfig);
        levelManager = std::make_unique<LevelManager>(dudes, bombs, *waypoints, input);
        prefs = std::make_unique<Engine::PlayerPrefs>(backend);
    }

    void TearDown() override {
        // Suspended level steps hold on to what they run with: they go first.
        loopCts.Cancel();
        loop = {};
        world->loop.Tasks().DestroyDetached();
        gameplay.reset();
        world.reset();
        PainterTest::TearDown();
    }

    // The three-region test painting under its own hash code (the provider tells paintings apart by it).
    static std::unique_ptr<Painting> LevelPainting(int32_t hash, std::vector<Modifier> modifiers = {},
                                                   std::vector<Color> palette = {Red, Green, Blue}) {
        return std::make_unique<Painting>(
            MakeMask(64, 64), std::make_unique<Engine::Texture2D>(1, 1), nullptr, std::move(palette),
            std::vector<Blob>{Blob(Red, {0.25f, 0.5f}, 0.3f, 10.0f), Blob(Green, {0.75f, 0.75f}, 0.1f, 10.0f),
                              Blob(Blue, {0.75f, 0.25f}, 0.1f, 10.0f)},
            BehaviourOverrides::DefaultNoBombs, std::move(modifiers), hash);
    }

    // Builds the loop (as the composition root would) and starts it.
    void Start() {
        provider = std::make_unique<PaintingProvider>(std::vector<Painting*>{paintings[0].get(), paintings[1].get()},
                                                      *prefs);
        behaviours = std::make_unique<CoreMechanic::Dudes::Behaviours::BehaviourProvider>(spawns, spawns, tasks,
                                                                                         tasks, tasks);
        gameplay = std::make_unique<Gameplay>(Engine::Instantiator(templates, world->scene, container), *painter,
                                              *provider, config, dudesConfig, *behaviours, ui, sound, haptics,
                                              *levelManager);
        gameplay->LevelStarted().Subscribe([this] { log.push_back("started"); });
        gameplay->LevelCompleted().Subscribe([this] { log.push_back("completed"); });
        gameplay->LevelRestarted().Subscribe([this] { log.push_back("restarted"); });
        gameplay->AdPlaceReached().Subscribe([this] { log.push_back("ad"); });
        levelManager->Completed().Subscribe([this] {
            log.push_back("all visited");
            animationsAtCompletion = painter->ActiveAnimations().size();
        });
        loop = gameplay->GameLoop(loopCts.Token());
    }

    // Notes in the log when a win is celebrated and when a celebration is stopped.
    struct RecordingCelebration final : CoreMechanic::IWinCelebration {
        explicit RecordingCelebration(Log& log) : log(log) {}
        void Begin(const Painting& painting, const CoreMechanic::Paintings::PaintingCanvasUI& v) override {
            log.push_back("celebrate");
            celebrated = &painting;
            view = &v;
        }
        void Stop() override { log.push_back("celebration stopped"); }
        Log& log;
        const Painting* celebrated = nullptr;
        const CoreMechanic::Paintings::PaintingCanvasUI* view = nullptr;
    };
    void StartCelebrating() {
        Start();
        gameplay->SetWinCelebration(&celebration);
    }
    RecordingCelebration celebration{log};

    CoreMechanic::Paintings::PaintingCanvasUI& View() { return gameplay->PaintingCanvasView(); }
    glm::vec3 WorldOf(glm::vec2 uv) { return View().GetWorldPosition(uv); }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
    float LinesAlpha() { return View().layers().linesLayer->color().a; }
    bool StarsEmitting() { return View().layers().stars->isEmitting(); }

    // Taps a thing of `color` standing at `uv` of the canvas (a straight-down ray onto it).
    TapTarget& Tap(glm::vec2 uv, Color color, ClickHandleStrategy answer = ClickHandleStrategy::PaintBlob) {
        TapTarget& target = TapTarget::Make(world->scene, WorldOf(uv), color, answer);
        input.rays.Invoke(RayDownOnto(WorldOf(uv)));
        world->scene.Destroy(target.gameObject());
        return target;
    }
    void TapEveryBlob() {
        Tap({0.25f, 0.5f}, Red);
        Tap({0.75f, 0.75f}, Green);
        Tap({0.75f, 0.25f}, Blue);
    }
    void Step(int frames) { world->Step(frames); }
    // Steps until the next button is there (at most `limit` frames); returns the frames it took.
    int StepUntilNextButton(int limit = 120) {
        for (int i = 1; i <= limit; ++i) {
            Step(1);
            if (ui.live != nullptr) {
                return i;
            }
        }
        return -1;
    }

    Configs::PaintingsConfig config = Config();
    Configs::DudesConfig dudesConfig =
        Configs::DudesConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/DudesConfig.json");
    std::unique_ptr<TestWorld> world;
    Engine::Camera* camera = nullptr;
    Engine::Container container;
    Engine::TemplateLibrary templates{std::filesystem::path(PD_ASSETS_DIR) / "templates"};
    std::vector<std::unique_ptr<Painting>> paintings;
    Log log;
    FakeDudes dudes{log};
    FakeBombs bombs{log};
    FakeInput input;
    FakeSpawns spawns;
    FakeTasks tasks;
    FakeSound sound;
    FakeHaptics haptics;
    StandInUI ui;
    Engine::MemoryPrefsBackend backend;
    std::unique_ptr<Engine::PlayerPrefs> prefs;
    std::unique_ptr<CoreMechanic::Dudes::WaypointManager> waypoints;
    std::unique_ptr<LevelManager> levelManager;
    std::unique_ptr<PaintingProvider> provider;
    std::unique_ptr<CoreMechanic::Dudes::Behaviours::BehaviourProvider> behaviours;
    std::unique_ptr<Gameplay> gameplay;
    Engine::CancellationTokenSource loopCts;
    Engine::Task<> loop;
    size_t animationsAtCompletion = 0;
};

TEST_F(LevelLoopTest, TheFirstLevelStartsAtOnceWithoutAFadeIn) {
    Start();
    EXPECT_EQ(log, (Log{"dudes.begin", "started"}));
    EXPECT_EQ(ui.hud.level, 1);
    EXPECT_EQ(ui.bar.target, 3);
    EXPECT_EQ(levelManager->TotalWaypointCount(), 3);
    EXPECT_FLOAT_EQ(LinesAlpha(), 1.0f);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[0].get());
    EXPECT_EQ(Engine::Time::targetFrameRate(), 60);
    EXPECT_EQ(View().layers().mainLayer->texture(), &gameplay->Canvas()->ColorTexture());
    // DefaultNoBombs: the behaviour handed on has no bombs, and no bombs start.
    EXPECT_FALSE(dudes.last.HasBombs);
    EXPECT_FALSE(dudes.token.IsCancellationRequested());
}

TEST_F(LevelLoopTest, AWonLevelShowsTheNextButtonRecordsTheWinOnceAndFadesTheNextPaintingIn) {
    Start();
    TapEveryBlob();
    EXPECT_EQ(Count("all visited"), 1);
    EXPECT_EQ(ui.bar.progress.back(), 3);

    const int waited = StepUntilNextButton();
    EXPECT_GE(waited, Frames(0.5));
    EXPECT_LE(waited, Frames(0.5) + 2);
    EXPECT_TRUE(StarsEmitting());
    Step(30);  // the button waits for the player
    EXPECT_EQ(Count("completed"), 0);
    EXPECT_EQ(provider->PaintingsCollected(), 1);

    ui.live->clicked.Invoke();
    Step(1);
    EXPECT_EQ(ui.nextHidden, 1);
    EXPECT_EQ(Count("completed"), 1);
    EXPECT_EQ(provider->PaintingsCollected(), 2);
    EXPECT_FALSE(StarsEmitting());
    EXPECT_TRUE(dudes.token.IsCancellationRequested());  // the level is over
    EXPECT_EQ(Count("dudes.complete"), 1);

    // 0.2 s, the 0.9 s sweep, 0.35 s, then paintTime before the ad place; then the next painting fades in.
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6) + 3);
    EXPECT_EQ(Count("ad"), 1);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
    EXPECT_EQ(Count("started"), 1) << "the fade-in is awaited before the level starts";
    EXPECT_LT(LinesAlpha(), 0.5f);
    Step(Frames(0.5) + 2);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_FLOAT_EQ(LinesAlpha(), 1.0f);
    EXPECT_EQ(ui.hud.level, 2);
    EXPECT_EQ(levelManager->VisitedWaypointCount(), 0);
    // The next painting starts on an empty canvas that the win's wash-out no longer paints white, and
    // its effect layer (it has no effect) stays hidden.
    const PaintingCanvas& next = *gameplay->Canvas();
    const int all = next.ColorTexture().width() * next.ColorTexture().height();
    EXPECT_TRUE(painter->ActiveAnimations().empty());
    EXPECT_EQ(CountColor(next, Color::Clear()), all);
    EXPECT_FLOAT_EQ(View().layers().effectLayer->color().a, 0.0f);
    Step(300);
    EXPECT_EQ(CountColor(next, Color::Clear()), all);
    EXPECT_EQ(Count("ad"), 1);
    EXPECT_EQ(Count("completed"), 1);
}

TEST_F(LevelLoopTest, ALevelTakesItsPaintingsPicturesUpAndTheViewLetsThoseOfTheOneBeforeGo) {
    paintings[0] = OnDemandPainting(FirstHash);
    paintings[1] = OnDemandPainting(SecondHash);
    Start();
    EXPECT_TRUE(paintings[0]->IsLoaded());
    EXPECT_FALSE(paintings[1]->IsLoaded());
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[0].get());

    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6 + 0.5) + 6);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[1].get());
    EXPECT_TRUE(paintings[1]->IsLoaded());
    EXPECT_FALSE(paintings[0]->IsLoaded());
    EXPECT_EQ(View().layers().linesLayer->sprite(), &paintings[1]->Outline());
}

// The browser build fetches the later paintings after the start: the loop waits for one that has not
// arrived, the game running meanwhile, and plays it once it is there.
TEST_F(LevelLoopTest, APaintingWhoseFilesHaveNotArrivedIsWaitedForAndThenPlayed) {
    const auto arrived = std::make_shared<bool>(false);
    paintings[1] = OnDemandPainting(SecondHash);
    paintings[1]->SetPendingCheck([arrived] { return !*arrived; });
    Start();
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6 + 0.5) + 6);
    Step(120);
    EXPECT_EQ(Count("started"), 1);
    EXPECT_FALSE(paintings[1]->LoadFailure().has_value());
    EXPECT_FALSE(Engine::Application::isQuitting());

    *arrived = true;
    Step(Frames(0.5) + 4);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[1].get());
    EXPECT_EQ(ui.hud.level, 2);
}

TEST_F(LevelLoopTest, TheFirstLevelWaitsForItsPaintingsFiles) {
    const auto arrived = std::make_shared<bool>(false);
    paintings[0] = OnDemandPainting(FirstHash);
    paintings[0]->SetPendingCheck([arrived] { return !*arrived; });
    Start();
    Step(30);
    EXPECT_EQ(Count("started"), 0);
    EXPECT_EQ(gameplay->Canvas(), nullptr);

    *arrived = true;
    Step(2);
    EXPECT_EQ(Count("started"), 1);
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[0].get());
}

TEST_F(LevelLoopTest, APaintingThatCannotBeLoadedIsSkippedWithAWarningNamingItsFile) {
    const std::string fault = "paintings/second/mask.png: missing or cannot be opened";
    paintings[1] = OnDemandPainting(SecondHash, std::make_shared<int>(), fault);
    Start();
    const Engine::LogCapture capture;
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6 + 0.5) + 6);

    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning, fault), 1u);
    // The next playable painting of the cycle (here the only other one) is played instead.
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[0].get());
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[0].get());
    EXPECT_EQ(&provider->Current(), paintings[0].get());
    EXPECT_EQ(provider->PaintingIndex(), 0);
    EXPECT_EQ(provider->CompletedHashCodes(), std::vector<int32_t>{FirstHash});
    EXPECT_FALSE(Engine::Application::isQuitting());
}

TEST_F(LevelLoopTest, RestartDuringPlayWashesOutThenReplaysTheSamePaintingWithoutFadeIn) {
    Start();
    Tap({0.25f, 0.5f}, Red);
    ui.hud.restartClicked.Invoke();
    EXPECT_EQ(ui.hud.interactable, (std::vector<bool>{false}));
    EXPECT_EQ(Count("dudes.complete"), 1);
    EXPECT_EQ(Count("bombs.complete"), 1);

    Step(Frames(0.6) - 2);
    EXPECT_EQ(Count("restarted"), 0) << "the wash-out runs for the paint time first";
    Step(4);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(ui.hud.interactable, (std::vector<bool>{false, true}));
    Step(2);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_FLOAT_EQ(LinesAlpha(), 1.0f);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[0].get());
    EXPECT_EQ(levelManager->VisitedWaypointCount(), 0);
    EXPECT_EQ(Count("completed"), 0);
    EXPECT_EQ(Count("ad"), 0);
    EXPECT_EQ(provider->PaintingsCollected(), 1);
    // The canvas starts empty again.
    EXPECT_EQ(CountColor(*gameplay->Canvas(), Color::Clear()), 64 * 64);
}

TEST_F(LevelLoopTest, RestartWhileTheNextButtonWaitsRecordsNothingAndReplaysThePainting) {
    Start();
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.hud.restartClicked.Invoke();
    EXPECT_EQ(ui.nextHidden, 1);
    EXPECT_EQ(ui.live, nullptr);
    EXPECT_FALSE(StarsEmitting());

    Step(Frames(0.6) + 4);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(Count("completed"), 0);
    EXPECT_EQ(Count("ad"), 0);
    EXPECT_EQ(provider->PaintingsCollected(), 1);
    EXPECT_FALSE(prefs->HasKey("CompletedPaintings"));
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[0].get());

    // The replayed level is won normally, and only once.
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(Frames(2.05) + 40);
    EXPECT_EQ(Count("completed"), 1);
    EXPECT_EQ(Count("ad"), 1);
    EXPECT_EQ(provider->PaintingsCollected(), 2);
}

// A restart pressed anywhere between the last tap and the next level records no win: the restart cancels
// the level only after its wash-out, by which time the wait may have moved on (to the 0.5 s delay, to the
// next button) or the completion of a win already recorded may have started the next level. Afterwards
// the painting being played is the one the provider holds, and winning it records that painting.
enum class RestartPhase {
    LastTapDuringTheWashOut,  // restart during play; the last blob is tapped while the wash-out runs
    TheHalfSecondDelay,       // every blob tapped, restart before the next button shows
    TheNextButton,            // restart while the next button waits
    EarlyInTheCompletion,     // next pressed, restart right after
    LateInTheCompletion,      // next pressed, restart so late that its wash-out ends in the next level
};
struct RestartCase {
    const char* name;
    RestartPhase phase;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartPhaseTest : public LevelLoopTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartPhaseTest, RecordsNoWinAndTheReplayRecordsThePaintingPlayed) {
    Start();
    const RestartPhase phase = GetParam().phase;
    const bool won = phase == RestartPhase::EarlyInTheCompletion || phase == RestartPhase::LateInTheCompletion;
    if (phase == RestartPhase::LastTapDuringTheWashOut) {
        Tap({0.25f, 0.5f}, Red);
        Tap({0.75f, 0.75f}, Green);
        ui.hud.restartClicked.Invoke();
        Step(2);
        Tap({0.75f, 0.25f}, Blue);
        ASSERT_EQ(Count("all visited"), 1);
    } else {
        TapEveryBlob();
        if (phase == RestartPhase::TheHalfSecondDelay) {
            Step(10);
        } else {
            ASSERT_GT(StepUntilNextButton(), 0);
        }
        if (won) {
            ui.live->clicked.Invoke();
            Step(1);
            ASSERT_EQ(provider->PaintingsCollected(), 2);
            // The completion takes 2.05 s before the next level starts; the wash-out 0.6 s.
            Step(phase == RestartPhase::EarlyInTheCompletion ? 10 : Frames(2.05) - 20);
        }
        ui.hud.restartClicked.Invoke();
    }
    Step(Frames(0.6 + 2.05 + 0.5) + 10);

    const std::vector<int32_t> recorded = won ? std::vector<int32_t>{FirstHash} : std::vector<int32_t>{};
    EXPECT_EQ(provider->CompletedHashCodes(), recorded);
    EXPECT_EQ(provider->PaintingsCollected(), won ? 2 : 1);
    EXPECT_EQ(Count("completed"), won ? 1 : 0);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(ui.live, nullptr) << "no next button is left waiting";
    Painting& played = gameplay->CurrentPainting();
    EXPECT_EQ(&played, &provider->Current());
    EXPECT_EQ(&played, paintings[won ? 1 : 0].get());

    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(1);
    std::vector<int32_t> after = recorded;
    after.push_back(played.HashCode());
    EXPECT_EQ(provider->CompletedHashCodes(), after);
    EXPECT_EQ(provider->PaintingsCollected(), won ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, RestartPhaseTest,
    ::testing::Values(RestartCase{"LastTapDuringTheWashOut", RestartPhase::LastTapDuringTheWashOut},
                      RestartCase{"TheHalfSecondDelay", RestartPhase::TheHalfSecondDelay},
                      RestartCase{"TheNextButton", RestartPhase::TheNextButton},
                      RestartCase{"EarlyInTheCompletion", RestartPhase::EarlyInTheCompletion},
                      RestartCase{"LateInTheCompletion", RestartPhase::LateInTheCompletion}),
    [](const auto& info) { return std::string(info.param.name); });

// The celebration starts the frame the last region is painted, before the next button, once: not for the
// regions before it, not again for a tap on a painted region, and not when the player leaves the level.
TEST_F(LevelLoopTest, AWonLevelIsCelebratedOnceAtItsLastRegionBeforeTheNextButton) {
    StartCelebrating();
    Tap({0.25f, 0.5f}, Red);
    Tap({0.75f, 0.75f}, Green);
    Step(60);
    EXPECT_EQ(Count("celebrate"), 0);

    Tap({0.75f, 0.25f}, Blue);
    Step(1);
    ASSERT_EQ(Count("celebrate"), 1);
    EXPECT_EQ(celebration.celebrated, paintings[0].get());
    EXPECT_EQ(celebration.view, &View());
    EXPECT_EQ(ui.live, nullptr) << "the next button comes after the celebration has begun";
    const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_LT(at("all visited"), at("celebrate"));

    ASSERT_GT(StepUntilNextButton(), 0);
    Tap({0.75f, 0.25f}, Blue);  // a dude still about, tapped on the finished picture
    Step(10);
    ui.live->clicked.Invoke();
    Step(Frames(2.05) + 10);
    EXPECT_EQ(Count("completed"), 1);
    EXPECT_EQ(Count("celebrate"), 1);
    EXPECT_EQ(Count("celebration stopped"), 0);
}

// A restart during the celebration (before the next button or while it waits) stops it at once; a level
// whose last region is painted while a restart washes it out is not celebrated. The replay is.
struct CelebrationRestartCase {
    const char* name;
    RestartPhase phase;
    int celebrated;  // before the replay
};
void PrintTo(const CelebrationRestartCase& c, std::ostream* os) { *os << c.name; }

class CelebrationRestartTest : public LevelLoopTest,
                               public ::testing::WithParamInterface<CelebrationRestartCase> {};

TEST_P(CelebrationRestartTest, StopsTheCelebrationAtOnceOrStartsNone) {
    StartCelebrating();
    const CelebrationRestartCase& c = GetParam();
    if (c.phase == RestartPhase::LastTapDuringTheWashOut) {
        Tap({0.25f, 0.5f}, Red);
        Tap({0.75f, 0.75f}, Green);
        ui.hud.restartClicked.Invoke();
        Step(2);
        Tap({0.75f, 0.25f}, Blue);
    } else {
        TapEveryBlob();
        if (c.phase == RestartPhase::TheHalfSecondDelay) {
            Step(10);
        } else {
            ASSERT_GT(StepUntilNextButton(), 0);
        }
        ui.hud.restartClicked.Invoke();
    }
    EXPECT_EQ(Count("celebrate"), c.celebrated);
    EXPECT_EQ(Count("celebration stopped"), c.celebrated) << "stopped at the restart, not after its wash-out";
    Step(Frames(0.6) + 10);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("celebrate"), c.celebrated);

    TapEveryBlob();
    Step(1);
    EXPECT_EQ(Count("celebrate"), c.celebrated + 1);
    EXPECT_EQ(Count("celebration stopped"), c.celebrated);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CelebrationRestartTest,
    ::testing::Values(CelebrationRestartCase{"LastTapDuringTheWashOut", RestartPhase::LastTapDuringTheWashOut, 0},
                      CelebrationRestartCase{"TheHalfSecondDelay", RestartPhase::TheHalfSecondDelay, 1},
                      CelebrationRestartCase{"TheNextButton", RestartPhase::TheNextButton, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A restart is started by the HUD's button, outside the loop's run; it still belongs to the scope the loop
// was started in (the scene's), which destroys it with the loop before the scene's services go.
TEST_F(LevelLoopTest, ARestartBelongsToTheTasksOfTheSceneThatStartedTheLoop) {
    Engine::TaskScope sceneTasks;
    {
        const Engine::TaskScope::Enter inScene(sceneTasks);
        Start();
    }
    ui.hud.restartClicked.Invoke();
    Step(2);
    EXPECT_EQ(sceneTasks.DetachedCount(), 1u) << "the restart, in its wash-out";
    sceneTasks.DestroyFrames();
    EXPECT_EQ(sceneTasks.DetachedCount(), 0u);
    Step(Frames(0.6) + 4);
    EXPECT_EQ(Count("restarted"), 0) << "it went with the scene's tasks";
}

// The developer's jump to a painting: it ends the level as a restart does, wherever the level is.
TEST_F(LevelLoopTest, AJumpDuringPlayEndsTheLevelLikeARestartAndStartsOnTheChosenPainting) {
    Start();
    Tap({0.25f, 0.5f}, Red);
    EXPECT_THROW(gameplay->PlayPainting(2), std::out_of_range);
    gameplay->PlayPainting(1);
    EXPECT_EQ(ui.hud.interactable, (std::vector<bool>{false}));
    EXPECT_EQ(Count("dudes.complete"), 1);
    Step(Frames(0.6) + 4);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
    EXPECT_EQ(&gameplay->Canvas()->Painting(), paintings[1].get());
    EXPECT_EQ(CountColor(*gameplay->Canvas(), Color::Clear()), 64 * 64);
    EXPECT_EQ(provider->PaintingsCollected(), 1);
    EXPECT_FALSE(prefs->HasKey("CompletedPaintings"));
    EXPECT_EQ(PaintingProvider::PaintingIndex(*prefs), 1);

    // The chosen painting is won normally and recorded as itself.
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(1);
    EXPECT_EQ(Count("completed"), 1);
    EXPECT_EQ(provider->CompletedHashCodes(), (std::vector<int32_t>{SecondHash}));
    EXPECT_EQ(provider->PaintingsCollected(), 2);
}

TEST_F(LevelLoopTest, AJumpWhileTheNextButtonWaitsRecordsNoWin) {
    Start();
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    gameplay->PlayPainting(1);
    EXPECT_EQ(ui.nextHidden, 1);
    Step(Frames(0.6) + 4);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(Count("completed"), 0);
    EXPECT_EQ(provider->PaintingsCollected(), 1);
    EXPECT_FALSE(prefs->HasKey("CompletedPaintings"));
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
}

TEST_F(LevelLoopTest, AJumpDuringARestartOrACompletionWaitsForItInsteadOfEndingTheNextLevel) {
    Start();
    ui.hud.restartClicked.Invoke();
    Step(10);
    gameplay->PlayPainting(1);  // the wash-out under way ends the level
    Step(Frames(0.6) + 60);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("started"), 2);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
    EXPECT_FALSE(dudes.token.IsCancellationRequested()) << "the jumped-to level goes on";

    // After the win is recorded the completion plays out; the jump picks the level after it.
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(1);
    gameplay->PlayPainting(0);
    Step(Frames(2.05) + 40);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("completed"), 1);
    EXPECT_EQ(Count("started"), 3);
    EXPECT_EQ(provider->CompletedHashCodes(), (std::vector<int32_t>{SecondHash}));
    EXPECT_EQ(&gameplay->CurrentPainting(), provider->CurrentCycle()[0]);
}

// A painting played again from the gallery: the level in play ends as a restart ends it, that painting is
// played and won, and then the order goes on with the painting that was in play.
TEST_F(LevelLoopTest, PlayingAWonPaintingAgainEndsTheLevelLikeARestartAndTheOrderGoesOnAfterIt) {
    Start();
    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6 + 0.5) + 6);
    ASSERT_EQ(&gameplay->CurrentPainting(), paintings[1].get());
    ASSERT_EQ(Count("started"), 2);
    Tap({0.25f, 0.5f}, Red);

    gameplay->PlayNow(*paintings[0]);
    Step(Frames(0.6) + 4);
    EXPECT_EQ(Count("restarted"), 1);
    EXPECT_EQ(Count("started"), 3);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[0].get());
    EXPECT_EQ(CountColor(*gameplay->Canvas(), Color::Clear()), 64 * 64) << "a fresh canvas";
    EXPECT_EQ(provider->PaintingsCollected(), 2);
    EXPECT_EQ(PaintingProvider::PaintingIndex(*prefs), 1);

    TapEveryBlob();
    ASSERT_GT(StepUntilNextButton(), 0);
    ui.live->clicked.Invoke();
    Step(1);
    EXPECT_EQ(Count("completed"), 2);
    EXPECT_EQ(provider->PaintingsCollected(), 3);
    EXPECT_EQ(PaintingProvider::PaintingIndex(*prefs), 1) << "the cycle stays where it was";
    EXPECT_EQ(prefs->GetString("CompletedPaintings"), R"({"list":[101]})");
    Step(Frames(0.2 + 0.9 + 0.35 + 0.6 + 0.5) + 6);
    EXPECT_EQ(Count("started"), 4);
    EXPECT_EQ(&gameplay->CurrentPainting(), paintings[1].get()) << "the painting that was in play";
}

TEST_F(LevelLoopTest, PaintBlobModifiersPrePaintPaletteColoursAndWrap) {
    // Two modifiers, one palette colour: the red blob is painted twice, nothing else.
    paintings[0] = LevelPainting(FirstHash, {Modifier::PaintBlob, Modifier::PaintBlob}, {Red});
    Start();
    EXPECT_EQ(Wrong(*gameplay->Canvas(), RedBox, Red), 0);
    EXPECT_TRUE(painter->ActiveAnimations().empty());
}

TEST_F(LevelLoopTest, TappingADudePaintsItsBlobInItsColourAndTheLastTapCompletesFirst) {
    Start();
    TapTarget& dude = Tap({0.25f, 0.5f}, Yellow);
    EXPECT_EQ(dude.handled, 1);
    EXPECT_EQ(haptics.light, 1);
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_NE(std::find(dudesConfig.DeathSounds().begin(), dudesConfig.DeathSounds().end(), sound.played[0]),
              dudesConfig.DeathSounds().end());
    EXPECT_FLOAT_EQ(sound.pans[0], -0.3f) << "a quarter across the picture: a little left";
    EXPECT_EQ(ui.bar.progress, (std::vector<int>{1}));
    EXPECT_TRUE(Near(dude.seen.at(0), Red));
    Step(Frames(0.6) + 2);
    EXPECT_EQ(Wrong(*gameplay->Canvas(), RedBox, Yellow), 0) << "the blob takes the dude's colour";

    Tap({0.75f, 0.75f}, Green);
    const size_t before = painter->ActiveAnimations().size();
    Tap({0.75f, 0.25f}, Blue);
    EXPECT_EQ(animationsAtCompletion, before) << "Completed comes before the last blob's paint starts";
    EXPECT_EQ(ui.bar.progress.back(), 3);
}

TEST_F(LevelLoopTest, ATapOffTheBlobsDoesNothingButRefreshTheProgress) {
    Start();
    TapTarget& dude = Tap({0.5f, 0.02f}, Yellow);  // on the lines around the regions: alpha 0
    EXPECT_EQ(dude.handled, 0);
    EXPECT_EQ(haptics.light + haptics.medium, 0);
    EXPECT_TRUE(sound.played.empty());
    EXPECT_EQ(ui.bar.progress, (std::vector<int>{0}));
    Step(Frames(0.6) + 2);
    EXPECT_EQ(CountColor(*gameplay->Canvas(), Color::Clear()), 64 * 64);
}

TEST_F(LevelLoopTest, ABombWashesAPaintedBlobWhiteAndTakesItsVisitBack) {
    Start();
    Tap({0.25f, 0.5f}, Red);
    Step(Frames(0.6) + 2);
    TapTarget& bomb = Tap({0.25f, 0.5f}, Color(0.1f, 0.1f, 0.1f, 1.0f), ClickHandleStrategy::ClearBlob);
    EXPECT_EQ(bomb.handled, 1);
    EXPECT_EQ(haptics.medium, 1);
    ASSERT_EQ(sound.played.size(), 2u);
    EXPECT_EQ(sound.played[1], CoreMechanic::ISoundPlayer::BoomClip) << "the bomb goes off with a boom";
    EXPECT_FLOAT_EQ(sound.pans[1], -0.3f) << "from where it was";
    EXPECT_EQ(ui.bar.progress, (std::vector<int>{1, 0}));
    Step(Frames(0.6) + 2);
    EXPECT_EQ(Wrong(*gameplay->Canvas(), RedBox, Color::White()), 0);

    // A bomb on an unpainted blob washes it white and changes no count.
    Tap({0.75f, 0.25f}, Color(0.1f, 0.1f, 0.1f, 1.0f), ClickHandleStrategy::ClearBlob);
    EXPECT_EQ(ui.bar.progress.back(), 0);
    EXPECT_EQ(levelManager->NotVisitedWaypointCount(), 3);
}

TEST_F(LevelLoopTest, EndingTheSceneDuringPlayStopsTheLoopWithoutRecordingAnything) {
    Start();
    loopCts.Cancel();
    Step(2);
    EXPECT_TRUE(loop.IsCompleted());
    EXPECT_EQ(provider->PaintingsCollected(), 1);
    EXPECT_EQ(Count("completed"), 0);
}

// The five-sample vote, as a table over two colours far apart and a third.
TEST(MaskColorTest, TheFirstSampleThatThreeAgreeWithWins) {
    const Color A = Red, B = Blue, C = Green, Clear = Color::Clear();
    struct Row {
        std::array<Color, 5> samples;
        Color expected;
    };
    const Row rows[] = {
        {{A, A, A, A, A}, A},
        {{A, A, B, A, B}, A},
        {{A, B, B, A, B}, B},          // sample 0 has two matches, sample 1 three
        {{A, B, C, A, B}, Clear},      // no majority
        {{Clear, Clear, Clear, A, A}, Clear},
        {{A, Color(1.0f, 0.004f, 0.0f, 1.0f), A, B, C}, A},  // within the colour tolerance counts
    };
    for (const Row& row : rows) {
        const Color got = Gameplay::MaskMajority(row.samples);
        EXPECT_TRUE(Near(got, row.expected)) << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
}

TEST(MaskColorTest, SamplesStepAheadAlongTheWorldDirectionsXAndZ) {
    // One sample per texel: texels 1/1000 apart. Along u the strip reads A A B A B from texel 500 on.
    Engine::Texture2D strip(1000, 1, Engine::TextureFormat::RGBA8, true);
    Engine::Texture2D column(1, 1000, Engine::TextureFormat::RGBA8, true);
    strip.SetFilterMode(Engine::FilterMode::Bilinear);
    const Color pattern[] = {Red, Red, Blue, Red, Blue};
    for (int i = 0; i < 1000; ++i) {
        const Color c = i >= 500 && i < 505 ? pattern[i - 500] : Blue;
        strip.SetPixel(i, 0, c);
        column.SetPixel(0, i, i >= 500 && i < 505 ? pattern[i - 500] : Green);
    }
    const float u = 500.5f / 1000.0f;
    EXPECT_TRUE(Near(Gameplay::GetMaskColor(strip, {u, 0.5f}, {1, 0, 0}), Red));
    // Facing backwards the samples are A then four Blues behind it.
    EXPECT_TRUE(Near(Gameplay::GetMaskColor(strip, {u, 0.5f}, {-1, 0, 0}), Blue));
    // World z is the canvas's v; world y plays no part.
    EXPECT_TRUE(Near(Gameplay::GetMaskColor(column, {0.5f, u}, {0, 7, 1}), Red));
    EXPECT_TRUE(Near(Gameplay::GetMaskColor(column, {0.5f, u}, {0, 1, 0}), Red)) << "five samples on one texel";
}

}  // namespace
