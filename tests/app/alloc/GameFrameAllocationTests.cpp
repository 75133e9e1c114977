// A real game scene, built the way the program builds it, played by the built-in player in chaos mode
// (dudes, bombs, painting, particles, UI, restarts and level changes): once warm, its frames allocate
// nothing on the heap. The GL driver's own allocations are counted apart and do not fail the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationProbe.h"
#include "app/Autoplayer.h"
#include "app/GameScene.h"
#include "app/LoadingScene.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/SceneManager.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Shader.h"
#include "engine/scene/Container.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SqlitePrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/OrbekApp.h"
#include "game/flow/ProjectInstaller.h"
#include "game/rendering/InstallFeatures.h"

using namespace Engine;

namespace {

constexpr double FixedFrame = 1.0 / 60.0;
constexpr int Seed = 7;

std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pd-alloc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// The program's project scope and scenes (its store in a fresh data directory, no sound output, an
// off-screen context), with
// the built-in player taking over once the game scene is active.
class PlayedGame {
public:
    explicit PlayedGame(bool render)
        : _assets(PD_ASSETS_DIR),
          _dataDir(MakeTempDir()),
          _store((std::filesystem::path(_dataDir) / "prefs.sqlite3").string()),
          _prefs(_store),
          _publisherConfig(CoreMechanic::OrbekConfig::Load(_assets / "configs" / CoreMechanic::OrbekConfig::FileName)),
          _publisher(CoreMechanic::OrbekApp::MakeLocalSdk(_publisherConfig, _dataDir)),
          _orbekApp(*_publisher, _publisherConfig),
          _context(Prepared(_dataDir, _assets)),
          _audio(AudioDevice::Create(/*allowReal=*/false)),
          _input(_loop),
          _uiEvents(_loop),
          _audioSystem(_loop, *_audio),
          _pipeline(_loop),
          _persistent(_loop, "DontDestroyOnLoad"),
          _scenes(_loop),
          _render(render) {
        _orbekApp.Start();
        _loop.AddSystem(LoopPhase::Tweens, 0, [this] { _tweens.Update(Time::deltaTime()); });
        _loop.AddSystem(LoopPhase::Navigation, 0, [] { NavMeshAgent::StepAll(Time::deltaTime()); });
        _loop.AddSystem(LoopPhase::Navigation, 10, [] { Animator::UpdateAll(Time::deltaTime()); });
        _loop.AddSystem(LoopPhase::Particles, 0, [] { ParticleSystem::SimulateAll(Time::deltaTime()); });
        Outlines::InstallFeatures(_pipeline, _assets / "render" / "Renderer.json");
        _pipeline.SetEnabled(render);
        _loop.AddSystem(LoopPhase::Cleanup, 100, [this] { _prefs.CommitFrame(Time::unscaledTime()); });

        CoreMechanic::ProjectInstaller(_project, _persistent, _prefs, _assets).InstallBindings();
        _project.BindInstance<Publisher::IPublisherSdk>(*_publisher);
        _project.BindInstance<Publisher::LocalPublisher>(*_publisher);
        _project.BindInstance<CoreMechanic::OrbekApp>(_orbekApp);

        _scenes.AddToBuild([this] { return MakeLoadingScene(_loop, _scenes, *_publisher, _assets, &_pipeline); });
        _scenes.AddToBuild([this]() -> std::unique_ptr<LoadableScene> {
            return MakeGameScene({_loop, _project, _assets, "", &_pipeline, false, ""});
        });
        _scenes.activeSceneChanged().Subscribe([this](LoadableScene& active) {
            auto* game = dynamic_cast<GameScene*>(&active);
            if (game == nullptr) {
                return;
            }
            Autoplayer::Settings settings;
            settings.chaos = true;
            settings.seed = Seed;
            settings.printWins = false;
            _autoplayer = std::make_unique<Autoplayer>(_loop, game->scene(), game->Services(), std::move(settings));
        });
        _scenes.loadCompleted().Subscribe([this](AsyncOperation& operation) { _loadFailed |= operation.failed(); });
        _scenes.LoadScene(0);
    }

    ~PlayedGame() {
        _autoplayer.reset();
        _loop.Tasks().DestroyDetached();
        _scenes.UnloadAll();
        std::error_code ignored;
        std::filesystem::remove_all(_dataDir, ignored);
    }

    void RunFrame() {
        _loop.RunFrame(FixedFrame);
        if (!_render) {
            Graphics::Finish();  // as the program does without drawing: the painter's draws go out each frame
        }
    }

    bool Playing() const { return _autoplayer != nullptr; }
    bool LoadFailed() const { return _loadFailed; }
    int WonLevels() const { return _autoplayer ? _autoplayer->WonLevels() : 0; }

private:
    // What must be set before the first object is made: clocks, the seed, where things live, graphics.
    static std::unique_ptr<HeadlessGraphicsContext> Prepared(const std::string& dataDir,
                                                             const std::filesystem::path& assets) {
        Time::Reset();
        Random::InitState(Seed);
        Application::ResetQuit();
        Application::SetPlatform(RuntimePlatform::Headless);
        Application::SetPersistentDataPath(dataDir);
        Application::SetAssetsPath(assets.string());
        Shader::SetSearchPath(assets / "shaders");
        auto context = std::make_unique<HeadlessGraphicsContext>(ScreenWidth, ScreenHeight);
        Camera::SetScreenSize(ScreenWidth, ScreenHeight);
        return context;
    }

    // The program's default window. What allocates does not depend on the size.
    static constexpr int ScreenWidth = 540;
    static constexpr int ScreenHeight = 960;

    std::filesystem::path _assets;
    std::string _dataDir;
    SqlitePrefsBackend _store;
    PlayerPrefs _prefs;
    CoreMechanic::OrbekConfig _publisherConfig;
    std::unique_ptr<Publisher::LocalPublisher> _publisher;
    CoreMechanic::OrbekApp _orbekApp;
    std::unique_ptr<HeadlessGraphicsContext> _context;
    std::unique_ptr<AudioDevice> _audio;
    PlayerLoop _loop;
    InputSystem _input;
    EventSystem _uiEvents;
    TweenManager _tweens;
    AudioSystem _audioSystem;
    RenderPipeline _pipeline;
    Scene _persistent;
    Container _project;
    SceneManager _scenes;
    std::unique_ptr<Autoplayer> _autoplayer;
    bool _render;
    bool _loadFailed = false;
};

struct FrameRun {
    const char* name;
    bool render;
    long counted;  // frames counted after the warm-up
    int minWon;    // levels won meanwhile, at least (so that level changes are in the count)
};

// The warm-up: past the loading screen, the first level's start and its first taps, paint and bombs.
constexpr long WarmUpFrames = 600;
constexpr long RangeFrames = 1000;  // the failure lists counts per range of this many frames
constexpr size_t ShownSites = 40;

// Allocations still made, each named by a function and why it is left for now. Everything else fails the
// test: one allocation in any frame is enough. The aim is an empty list; an entry goes as soon as its
// place stops allocating.
struct Outstanding {
    const char* function;  // qualified, as demangled: "Engine::Scene::" for any of a class's functions,
                           // "Tools::ScenePool<" for any of a template's
    bool anywhere;         // on the stack at all; otherwise the innermost function of ours (past the
                           // standard library's) must be it, so that what it calls is still judged
    const char* why;
};
constexpr bool Anywhere = true;
constexpr bool Innermost = false;
// One place is left, by choice: a later painting's decode buffer (a whole picture's texels, 6 MiB for the
// shipped paintings) is made for its load and let go after it, one block a level, rather than held in
// memory between levels.
constexpr Outstanding Known[] = {
    {"Engine::(anonymous namespace)::DecodePlainRgba8Into", Innermost,
     "a later painting's decode buffer, made for its load and let go after it (one block a load)"},
};

bool Names(const std::string& name, const char* function) {
    const std::string f = function;
    if (f.ends_with("::") || f.ends_with("<")) {
        return name.find(f) != std::string::npos;
    }
    return name.find(f + "(") != std::string::npos || name.find(f + "<") != std::string::npos;
}

// The entry that excuses this stack, or -1.
int Excuse(const AllocationProbe::Stack& stack) {
    const std::vector<std::string> functions = AllocationProbe::Functions(stack);
    for (size_t i = 0; i < functions.size(); ++i) {
        for (size_t k = 0; k < std::size(Known); ++k) {
            if ((Known[k].anywhere || i == 0) && Names(functions[i], Known[k].function)) {
                return static_cast<int>(k);
            }
        }
    }
    return -1;
}

std::string Report(const AllocationProbe::Counts& counts, const std::vector<AllocationProbe::Site>& sites,
                   long frames) {
    std::string text;
    for (long start = 0; start < frames; start += RangeFrames) {
        long ours = 0, driver = 0, busy = 0;
        for (long f = start; f < std::min(frames, start + RangeFrames); ++f) {
            ours += counts.oursPerFrame[static_cast<size_t>(f)];
            driver += counts.driverPerFrame[static_cast<size_t>(f)];
            busy += counts.oursPerFrame[static_cast<size_t>(f)] > 0 ? 1 : 0;
        }
        text += "  frames " + std::to_string(WarmUpFrames + start) + "-" +
                std::to_string(WarmUpFrames + std::min(frames, start + RangeFrames) - 1) + ": " +
                std::to_string(ours) + " ours in " + std::to_string(busy) + " frames, " + std::to_string(driver) +
                " driver\n";
    }
    // The places that allocate in the most frames first, each with the stack of its first allocation.
    std::vector<AllocationProbe::Site> sorted = sites;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.frames > b.frames; });
    text += "  " + std::to_string(sorted.size()) + " places outside the known ones; the busiest:\n";
    for (size_t i = 0; i < sorted.size() && i < ShownSites; ++i) {
        const AllocationProbe::Stack& first = sorted[i].first;
        text += "  " + std::to_string(sorted[i].count) + " allocations in " + std::to_string(sorted[i].frames) +
                " frames, the first of " + std::to_string(first.size) + " bytes in frame " +
                std::to_string(WarmUpFrames + first.frame) + ":\n" + AllocationProbe::Describe(first);
    }
    return text;
}

void PrintTo(const FrameRun& run, std::ostream* out) { *out << run.name << ", " << run.counted << " frames"; }

class GameFrameAllocationTest : public ::testing::TestWithParam<FrameRun> {};

TEST_P(GameFrameAllocationTest, WarmChaosAutoplayFramesAllocateNothingOutsideTheDriver) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "coroutine frames are not pooled under AddressSanitizer";
#endif
    ASSERT_TRUE(AllocationProbe::Installed());
    const FrameRun run = GetParam();
    PlayedGame game(run.render);
    for (long i = 0; i < WarmUpFrames; ++i) {
        game.RunFrame();
    }
    ASSERT_FALSE(game.LoadFailed());
    ASSERT_TRUE(game.Playing()) << "the game scene did not become active during the warm-up";
    const int wonBefore = game.WonLevels();

    AllocationProbe::StartRecording(run.counted);
    for (long i = 0; i < run.counted; ++i) {
        AllocationProbe::SetFrame(i);
        game.RunFrame();
    }
    AllocationProbe::StopRecording();

    const AllocationProbe::Counts& counts = AllocationProbe::Recorded();
    ASSERT_LT(counts.sites.size(), static_cast<size_t>(AllocationProbe::MaxSites)) << "too many places to judge";
    long busiest = 0;  // the most frames one place allocated in
    long unexcused = 0;
    std::vector<long> byExcuse(std::size(Known), 0);
    std::vector<AllocationProbe::Site> offenders;
    for (const AllocationProbe::Site& site : counts.sites) {
        busiest = std::max(busiest, site.frames);
        const int k = Excuse(site.first);
        if (k >= 0) {
            byExcuse[static_cast<size_t>(k)] += site.count;
        } else {
            unexcused += site.count;
            offenders.push_back(site);
        }
    }
    std::printf("%s: %ld frames, %ld allocations of ours (%.3f a frame; one place in up to %ld frames), %ld of the "
                "driver, %ld between frames; %d levels won\n",
                run.name, run.counted, counts.ours, static_cast<double>(counts.ours) / static_cast<double>(run.counted),
                busiest, counts.driver, counts.outsideFrames, game.WonLevels() - wonBefore);
    std::printf("%s: %ld allocations outside the known places; known places:\n", run.name, unexcused);
    for (size_t k = 0; k < std::size(Known); ++k) {
        if (byExcuse[k] > 0) {
            std::printf("  %6ld  %s: %s\n", byExcuse[k], Known[k].function, Known[k].why);
        }
    }
    // PD_ALLOC_SHOW=text|text...: the stacks of the known places whose name holds one of the texts,
    // busiest first.
    if (const char* show = std::getenv("PD_ALLOC_SHOW")) {
        std::vector<std::string> texts;
        for (std::string rest = show; !rest.empty();) {
            const size_t bar = rest.find('|');
            texts.push_back(rest.substr(0, bar));
            rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
        }
        std::vector<AllocationProbe::Site> shown;
        for (const AllocationProbe::Site& site : counts.sites) {
            const int k = Excuse(site.first);
            const std::string name = k >= 0 ? Known[k].function : "";
            if (k >= 0 && std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                    return !t.empty() && name.find(t) != std::string::npos;
                })) {
                shown.push_back(site);
            }
        }
        std::printf("%s", Report(counts, shown, run.counted).c_str());
    }
    EXPECT_EQ(unexcused, 0) << Report(counts, offenders, run.counted);
    EXPECT_GE(game.WonLevels() - wonBefore, run.minWon) << "the run played fewer levels to their end than planned";
}

INSTANTIATE_TEST_SUITE_P(Runs, GameFrameAllocationTest,
                         ::testing::Values(FrameRun{"rendering", true, 1200, 0}, FrameRun{"no-render", false, 10000, 2}),
                         [](const ::testing::TestParamInfo<FrameRun>& info) {
                             return std::string(info.param.render ? "Rendering" : "NoRender");
                         });

}  // namespace
