// The session: store, configs, graphics, audio, input, frame loop and scenes, a frame at a time.
#include "app/GameSession.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "app/Autoplayer.h"
#include "app/DemoScene.h"
#include "app/GameScene.h"
#include "app/LoadingScene.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/platform/SceneManager.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/render/Font.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderError.h"
#include "engine/scene/Container.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "foundation/ConfigLoader.h"
#include "foundation/PaintingsConfig.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/Gameplay.h"
#include "game/flow/OrbekApp.h"
#include "game/flow/ProjectInstaller.h"
#include "game/paintings/PaintingError.h"
#include "game/rendering/InstallFeatures.h"
#include "game/ui/GalleryPanel.h"
#include "game/ui/IUIFactory.h"
#include "tools/screenshots/ScreenShotMaker.h"

namespace {

using Reporter = std::function<void(const std::string&)>;

// One line for the player: on stderr, and where the platform shows it.
void ReportLine(const Reporter& show, const std::string& line) {
    std::fprintf(stderr, "paintdudes: %s\n", line.c_str());
    if (show) {
        show(line);
    }
}

// A failed start-up's message; the exit status for it. Bad assets and configs are bad input (2); anything
// else is rethrown, an unexpected failure.
int ReportStartFailure(const std::exception_ptr& failure, const Reporter& show) {
    try {
        std::rethrow_exception(failure);
    } catch (const Engine::GraphicsError& e) {  // shader errors are graphics errors too
        ReportLine(show, e.what());
    } catch (const Engine::FontError& e) {
        ReportLine(show, e.what());
    } catch (const CoreMechanic::Paintings::PaintingError& e) {
        ReportLine(show, e.what());
    } catch (const Engine::TemplateError& e) {
        ReportLine(show, e.what());
    } catch (const Configs::ConfigError& e) {
        ReportLine(show, e.what());
    }
    return ExitBadInput;
}

// --screenshots DIR: once the built-in player has painted three quarters of the painting's regions, or all
// but one (or after a minute of play), it stops and the screenshot maker's series runs; the program exits
// when it ends (2 when the folder cannot be written).
class StoreScreenshots {
public:
    explicit StoreScreenshots(std::string folder) : _folder(std::move(folder)) {}

    void AfterFrame(GameScene* game, std::unique_ptr<Autoplayer>& autoplayer) {
        if (_folder.empty() || _started || game == nullptr) {
            return;
        }
        Corvane::ScreenshotMaker::ScreenShotMaker* maker = game->screenShotMaker();
        if (maker == nullptr) {
            return;
        }
        const auto& waypoints = game->Services().Resolve<CoreMechanic::Dudes::WaypointManager>();
        const auto total = static_cast<size_t>(waypoints.WaypointsCount());
        const size_t visited = waypoints.VisitedWaypoints().size();
        // Three quarters painted, or all but one on a small painting.
        const bool nearlyDone = visited < total && (visited * 4 >= total * 3 || visited + 1 == total);
        if (!nearlyDone && ++_frames < MaxFrames) {
            return;
        }
        _started = true;
        autoplayer.reset();  // the picture holds still from here
        maker->SetScreenShotPath(_folder);
        maker->SeriesFinished.Subscribe([](int written, bool failed) {
            Engine::Log::Info("screenshots: " + std::to_string(written) + " written");
            Engine::Application::Quit(failed ? ExitBadInput : 0);
        });
        maker->StartSeries();
    }

private:
    static constexpr long MaxFrames = 3600;
    std::string _folder;
    bool _started = false;
    long _frames = 0;
};

constexpr long DefaultHeadlessFrames = 120;
constexpr double LongFrameSeconds = 0.1;

}  // namespace

// The frame loop and everything that lives in it; goes before the store's last save.
struct World {
    explicit World(Engine::AudioDevice& audio)
        : input(loop), uiEvents(loop), audioSystem(loop, audio), persistent(loop, "DontDestroyOnLoad"), scenes(loop) {}

    Engine::PlayerLoop loop;
    Engine::InputSystem input;
    Engine::EventSystem uiEvents;  // presses on UI widgets, in the Update phase
    Engine::TweenManager tweens;
    Engine::AudioSystem audioSystem;
    std::unique_ptr<Engine::RenderPipeline> pipeline;
    // The objects that outlive the scenes (the sound player's).
    Engine::Scene persistent;
    // The project scope: what outlives scenes (store, haptics, sound).
    Engine::Container project;
    std::unique_ptr<DemoResources> demoResources;  // outlives the demo scene, whose objects point into it
    std::unique_ptr<Engine::Scene> demoScene;
    Engine::SceneManager scenes;
    GameScene* game = nullptr;
    std::unique_ptr<Autoplayer> autoplayer;
    std::exception_ptr loadFailure;
    // A level has just come in: what its load left free goes back once this frame is done.
    bool levelLoaded = false;

    // Suspended tasks may still refer to the scenes' objects and services: they go first.
    ~World() {
        autoplayer.reset();
        loop.Tasks().DestroyDetached();
        game = nullptr;
        scenes.UnloadAll();
        demoScene.reset();
        demoResources.reset();
    }
};

struct GameSession::State {
    State(const Options& o, GamePlatform p) : options(o), platform(std::move(p)), prefs(*platform.store) {}

    Options options;
    GamePlatform platform;
    Engine::PlayerPrefs prefs;
    std::optional<CoreMechanic::OrbekConfig> publisherConfig;
    std::unique_ptr<Engine::Publisher::LocalPublisher> publisher;
    std::optional<CoreMechanic::OrbekApp> orbekApp;
    std::unique_ptr<World> world;
    std::optional<StoreScreenshots> storeScreenshots;
    long frames = 0;  // 0: until the driver stops
    long gameFrames = 0;  // frames since the game scene was up (--gallery)
    long frame = 0;
    bool rendering = false;
    bool autoplayForLevels = false;
    bool finished = false;
    int status = 0;
};

GameSession::GameSession(std::unique_ptr<State> state) : _state(std::move(state)) {}

GameSession::~GameSession() {
    Finish();
}

std::unique_ptr<GameSession> GameSession::Start(const Options& options, GamePlatform platform, int& status) {
    using namespace Engine;
    status = 0;
    Log::SetMinimumLevel(options.verbose ? LogLevel::Debug : LogLevel::Info);
    if (options.seed) {
        Random::InitState(*options.seed);
    }
    const std::filesystem::path assets(options.assetsDir);
    const std::string dataDir = Application::persistentDataPath();

    auto state = std::make_unique<State>(options, std::move(platform));
    State& s = *state;
    const Reporter& show = s.platform.showError;
    if (options.reset) {
        s.prefs.DeleteAll();
        s.prefs.Save();
        Log::Info("saved progress deleted");
    }

    // The publisher SDK starts at application load (a local stand-in: analytics go to the data dir).
    try {
        s.publisherConfig.emplace(CoreMechanic::OrbekConfig::Load(
            assets / "configs" / CoreMechanic::OrbekConfig::FileName,
            std::filesystem::path(dataDir) / CoreMechanic::OrbekConfig::FileName));
    } catch (const Configs::ConfigError& e) {
        ReportLine(show, e.what());
        status = ExitBadInput;
        return nullptr;
    }
    s.publisher = CoreMechanic::OrbekApp::MakeLocalSdk(*s.publisherConfig, dataDir);
    s.orbekApp.emplace(*s.publisher, *s.publisherConfig);
    s.orbekApp->Start();

    s.rendering = s.platform.graphics != nullptr;
    Shader::SetSearchPath(assets / "shaders");
    if (!s.platform.audio) {
        s.platform.audio = AudioDevice::Create(/*allowReal=*/false);
    }

    s.world = std::make_unique<World>(*s.platform.audio);
    World& w = *s.world;
    PlayerLoop& loop = w.loop;
    loop.AddSystem(LoopPhase::Tweens, 0, [&w] { w.tweens.Update(Time::deltaTime()); });
    loop.AddSystem(LoopPhase::Navigation, 0, [] { NavMeshAgent::StepAll(Time::deltaTime()); });
    // Poses follow this frame's walk and triggers, and are done before the scene's LateUpdate, which runs
    // first thing in its phase: hence later in Navigation.
    loop.AddSystem(LoopPhase::Navigation, 10, [] { Animator::UpdateAll(Time::deltaTime()); });
    loop.AddSystem(LoopPhase::Particles, 0, [] { ParticleSystem::SimulateAll(Time::deltaTime()); });
    if (s.rendering) {
        w.pipeline = std::make_unique<RenderPipeline>(loop);
        try {
            // The characters' outline: the renderer asset lists the features and their materials.
            Outlines::InstallFeatures(*w.pipeline, assets / "render" / "Renderer.json");
        } catch (const Configs::ConfigError& e) {
            ReportLine(show, e.what());
            status = ExitBadInput;
            return nullptr;
        } catch (const GraphicsError& e) {
            ReportLine(show, e.what());
            status = ExitBadInput;
            return nullptr;
        }
        w.pipeline->SetEnabled(!options.noRender);
    }
    PlayerPrefs& prefs = s.prefs;
    loop.AddSystem(LoopPhase::Cleanup, 100, [&prefs] {
        if (Application::isFocused()) {
            prefs.CommitFrame(Time::unscaledTime());
        } else {
            prefs.CommitFrame();  // a phone may end a game in the background without a word
        }
    });

    CoreMechanic::ProjectInstaller(w.project, w.persistent, prefs, assets).InstallBindings();
    w.project.BindInstance<Engine::Publisher::IPublisherSdk>(*s.publisher);
    w.project.BindInstance<Engine::Publisher::LocalPublisher>(*s.publisher);
    w.project.BindInstance<CoreMechanic::OrbekApp>(*s.orbekApp);

    // The demo is one scene, built at once. The game starts on the loading screen (build index 0), which
    // loads the game scene (1) behind it.
    if (s.platform.realTime) {
        w.scenes.SetFrameBudget(1.0 / 120.0);  // loading work of half a 60 Hz frame between pictures
    }
    // --screenshots plays (by the built-in player) to a moment with part of the painting done.
    const bool autoplay = options.autoplay || !options.screenshots.empty();
    RenderPipeline* pipeline = w.pipeline.get();
    Engine::Publisher::LocalPublisher& publisher = *s.publisher;
    w.scenes.AddToBuild([&w, &publisher, assets, pipeline] {
        return MakeLoadingScene(w.loop, w.scenes, publisher, assets, pipeline);
    });
    w.scenes.AddToBuild([&w, &s, assets, pipeline]() -> std::unique_ptr<LoadableScene> {
        const Options& o = s.options;
        return MakeGameScene({w.loop, w.project, assets, o.painting, pipeline, o.dev, o.screenshots});
    });
    w.scenes.activeSceneChanged().Subscribe([&w, &s, autoplay, assets](LoadableScene& active) {
        w.game = dynamic_cast<GameScene*>(&active);
        if (w.game != nullptr) {  // the loading screen has handed over: start-up measurements end here
            Log::Debug("first playable frame: " + std::to_string(Time::frameCount()) + ", game time " +
                       std::to_string(Time::time()) + " s");
            // The gameplay, its event and this handler all go with the game scene.
            w.game->Services().Resolve<CoreMechanic::Gameplay>().LevelStarted().Subscribe(
                [&w] { w.levelLoaded = true; });
        }
        if (w.game != nullptr && autoplay) {
            const Options& o = s.options;
            Autoplayer::Settings settings;
            settings.levels = o.levels;
            settings.chaos = o.chaos;
            // Its own generator: the player's choices draw nothing from the game's.
            settings.seed = o.seed ? static_cast<uint64_t>(static_cast<uint32_t>(*o.seed)) : std::random_device{}();
            settings.paintingNames = Autoplayer::PaintingNames(assets / "paintings");
            w.autoplayer = std::make_unique<Autoplayer>(w.loop, w.game->scene(), w.game->Services(), std::move(settings));
        }
    });
    try {
        if (options.demo) {
            w.demoScene = std::make_unique<Scene>(loop, "Demo");
            w.demoResources = BuildDemoScene(*w.demoScene, loop, assets, /*scriptedClick=*/!s.platform.realTime);
            if (w.pipeline) {
                w.pipeline->Prepare(*w.demoScene);  // compiles the shaders now: a broken one stops start-up
            }
        } else {
            w.scenes.LoadScene(0);
        }
    } catch (...) {
        status = ReportStartFailure(std::current_exception(), show);
        return nullptr;
    }
    // A game scene that fails to load stops the run (the loading screen would wait for ever).
    w.scenes.loadCompleted().Subscribe([&w](AsyncOperation& operation) {
        if (operation.failed()) {
            w.loadFailure = operation.failure();
            Application::Quit(ExitBadInput);
        }
    });

    // Headless autoplay for a number of levels runs until they are won (or --frames run out); the store
    // screenshots until they are written.
    const bool untilWon = options.autoplay && !options.demo && options.levels > 0;
    const bool untilQuit = untilWon || !options.screenshots.empty();
    s.autoplayForLevels = untilWon;
    s.frames = options.frames > 0 ? options.frames
                                  : (untilQuit ? LONG_MAX : (s.platform.realTime ? 0 : DefaultHeadlessFrames));
    s.storeScreenshots.emplace(options.screenshots);
    return std::unique_ptr<GameSession>(new GameSession(std::move(state)));
}

// --gallery: the frame after the game scene came up when the gallery opens (the HUD is up by then).
constexpr long GalleryOpenFrame = 30;

bool GameSession::RunFrame(double deltaTime) {
    using namespace Engine;
    State& s = *_state;
    if (s.finished || !s.world || Application::isQuitting()) {
        return false;
    }
    World& w = *s.world;
    const auto started = std::chrono::steady_clock::now();
    s.platform.audio->Pause(!Application::isFocused());
    w.loop.RunFrame(deltaTime);
    s.storeScreenshots->AfterFrame(w.game, w.autoplayer);
    if (w.game != nullptr && !s.options.gallery.empty() && ++s.gameFrames == GalleryOpenFrame) {
        if (GameUI::GalleryPanel* gallery = w.game->Services().Resolve<GameUI::IUIFactory>().GetGallery()) {
            gallery->openNewest = s.options.gallery == "large";
        }
    }
    ++s.frame;
    const bool last = (s.frames != 0 && s.frame >= s.frames) || Application::isQuitting();
    if (s.rendering && s.options.noRender) {
        // Nothing presents a frame here, and the driver would queue the painter's draws without end: hand
        // them over once a frame, as a present would.
        Graphics::Finish();
    }
    if (w.game == nullptr && !s.options.demo) {
        // The loading screen decodes the first painting and builds the scene a step a frame: each
        // step's temporaries go back before the next step's come in.
        Application::ReleaseFreeMemory();
    }
    if (w.levelLoaded) {
        // The shaders of a level are in once it has started, and the decode buffers of its painting are
        // gone: the driver's compiler caches and the heap's free pages go back to the system.
        w.levelLoaded = false;
        if (s.rendering) {
            Shader::ReleaseCompiler();
        }
        Application::ReleaseFreeMemory();
    }
    // The last frame, however the run ends (its frame count, or a quit such as --levels), before the
    // driver presents it.
    if (last && !s.options.screenshot.empty() && !w.loadFailure) {
        if (!s.rendering || s.options.noRender) {
            Log::Warning("--screenshot needs rendering: nothing written with --no-render");
        } else {
            ScreenCapture::CaptureToPng(nullptr, s.options.screenshot);
        }
    }
    // A hitch a player would see (--verbose; scripts/bench counts them). The first frame builds the
    // loading screen and is not counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > LongFrameSeconds && s.frame > 1) {
        Log::Debug("long frame " + std::to_string(s.frame) + ": " + std::to_string(std::lround(seconds * 1000.0)) + " ms");
    }
    return !last;
}

GameScene* GameSession::Game() const { return _state->world ? _state->world->game : nullptr; }

Engine::PlayerLoop& GameSession::Loop() const { return _state->world->loop; }

int GameSession::Finish() {
    using namespace Engine;
    State& s = *_state;
    if (s.finished) {
        return s.status;
    }
    s.finished = true;
    int status = 0;
    int won = 0;
    if (s.world) {
        World& w = *s.world;
        if (w.loadFailure) {
            status = ReportStartFailure(w.loadFailure, s.platform.showError);  // rethrows what is not a bad asset
        } else if (Application::isQuitting()) {
            status = Application::exitCode();
        }
        won = w.autoplayer ? w.autoplayer->WonLevels() : 0;
        if (s.autoplayForLevels && !s.platform.realTime && won < s.options.levels && status == 0) {
            std::fprintf(stderr, "paintdudes: autoplay won %d of %d levels in %lld frames\n", won, s.options.levels,
                         static_cast<long long>(Time::frameCount()));
            status = ExitFailure;
        }
        const Configs::PaintingsConfig* paintings = w.game != nullptr ? w.game->paintingsConfig() : nullptr;
        std::printf("Paint Dudes: %lld frames, %zu paintings configured, store %s%s\n",
                    static_cast<long long>(Time::frameCount()), paintings ? paintings->PaintingNames().size() : 0,
                    s.platform.storeName.c_str(), s.prefs.IsPersistent() ? "" : " (not persistent)");
        s.world.reset();
    }
    // The last chance for what could not be stored during play (a disk that has room again).
    if (!s.prefs.Save()) {
        std::fprintf(stderr, "paintdudes: progress could not be saved: %s\n", PrefsFaultText(s.prefs.Fault()));
        if (s.autoplayForLevels && won > 0 && status == 0) {
            status = ExitFailure;  // the won levels are not in the store
        }
    }
    s.status = status;
    return status;
}
