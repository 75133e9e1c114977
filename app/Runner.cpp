// The project scope: store, configs, graphics, audio, input, frame loop; and the drivers that run frames.
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/Autoplayer.h"
#include "app/DemoScene.h"
#include "app/GameScene.h"
#include "app/LoadingScene.h"
#include "app/Options.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/SceneManager.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/platform/glfw/GlfwWindow.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Camera.h"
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
#include "engine/storage/DataDirectory.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SqlitePrefsBackend.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "foundation/ConfigLoader.h"
#include "foundation/PaintingsConfig.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/OrbekApp.h"
#include "game/flow/ProjectInstaller.h"
#include "game/paintings/PaintingError.h"
#include "game/rendering/InstallFeatures.h"
#include "tools/screenshots/ScreenShotMaker.h"

namespace {

// A failed start-up's message on stderr; the exit status for it. Bad assets and configs are bad input
// (2); anything else is rethrown, an unexpected failure.
int ReportStartFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Engine::GraphicsError& e) {  // shader errors are graphics errors too
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
    } catch (const Engine::FontError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
    } catch (const CoreMechanic::Paintings::PaintingError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
    } catch (const Engine::TemplateError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
    } catch (const Configs::ConfigError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
    }
    return ExitBadInput;
}

// --screenshots DIR: once the built-in player has painted half of the painting's regions (or after a
// minute of play), it stops and the screenshot maker's series runs; the program exits when it ends (2 when
// the folder cannot be written).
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
        const bool halfway = total > 0 && visited * 2 >= total && visited < total;
        if (!halfway && ++_frames < MaxFrames) {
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

constexpr double FixedFrame = 1.0 / 60.0;
constexpr long DefaultHeadlessFrames = 120;

}  // namespace

int Run(const Options& options) {
    using namespace Engine;
#if defined(__GLIBC__)
    // Paintings' pictures (several MB each) come and go during play. glibc would raise its mmap threshold
    // past their size after the first is freed and serve the next from the heap, where freed pictures
    // leave holes the process never gives back: keep such blocks mapped, so a release returns the memory.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    Log::SetMinimumLevel(options.verbose ? LogLevel::Debug : LogLevel::Info);
    if (options.seed) {
        Random::InitState(*options.seed);
    }

    const std::filesystem::path assets(options.assetsDir);

    const std::string dataDir = ResolveDataDirectory(options.dataDir, "paint-dudes");
    Application::SetPersistentDataPath(dataDir);
    Application::SetAssetsPath(assets.string());
    SqlitePrefsBackend store((std::filesystem::path(dataDir) / "prefs.sqlite3").string());
    PlayerPrefs prefs(store);
    if (options.reset) {
        prefs.DeleteAll();
        prefs.Save();
        Log::Info("saved progress deleted");
    }

    // The publisher SDK starts at application load (a local stand-in: analytics go to the data dir).
    std::optional<CoreMechanic::OrbekConfig> publisherConfig;
    try {
        publisherConfig.emplace(CoreMechanic::OrbekConfig::Load(
            assets / "configs" / CoreMechanic::OrbekConfig::FileName,
            std::filesystem::path(dataDir) / CoreMechanic::OrbekConfig::FileName));
    } catch (const Configs::ConfigError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
        return ExitBadInput;
    }
    auto publisher = CoreMechanic::OrbekApp::MakeLocalSdk(*publisherConfig, dataDir);
    CoreMechanic::OrbekApp orbekApp(*publisher, *publisherConfig);
    orbekApp.Start();

    // Graphics: a window, or an off-screen context of the same size, or nothing at all.
    const bool headless = options.headless;
    Application::SetPlatform(headless ? RuntimePlatform::Headless : RuntimePlatform::LinuxPlayer);
    std::unique_ptr<GlfwWindow> window;
    std::unique_ptr<HeadlessGraphicsContext> offscreen;
    try {
        if (!headless) {
            window = std::make_unique<GlfwWindow>(options.windowWidth, options.windowHeight, "Paint Dudes");
        } else {
            // Also without drawing: the canvas the game paints lives on the GPU.
            offscreen = std::make_unique<HeadlessGraphicsContext>(options.windowWidth, options.windowHeight);
            Camera::SetScreenSize(options.windowWidth, options.windowHeight);
        }
    } catch (const GraphicsError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
        return ExitBadInput;
    }
    const bool rendering = window || offscreen;
    Shader::SetSearchPath(assets / "shaders");

    std::unique_ptr<AudioDevice> audio = AudioDevice::Create(/*allowReal=*/!headless);

    int status = 0;
    int won = 0;
    bool autoplayForLevels = false;
    {
        PlayerLoop loop;
        InputSystem input(loop);
        EventSystem uiEvents(loop);  // presses on UI widgets, in the Update phase
        TweenManager tweens;
        AudioSystem audioSystem(loop, *audio);
        loop.AddSystem(LoopPhase::Tweens, 0, [&tweens] { tweens.Update(Time::deltaTime()); });
        loop.AddSystem(LoopPhase::Navigation, 0, [] { NavMeshAgent::StepAll(Time::deltaTime()); });
        // Poses follow this frame's walk and triggers, and are done before the scene's LateUpdate, which
        // runs first thing in its phase: hence later in Navigation.
        loop.AddSystem(LoopPhase::Navigation, 10, [] { Animator::UpdateAll(Time::deltaTime()); });
        loop.AddSystem(LoopPhase::Particles, 0, [] { ParticleSystem::SimulateAll(Time::deltaTime()); });
        std::unique_ptr<RenderPipeline> pipeline;
        if (rendering) {
            pipeline = std::make_unique<RenderPipeline>(loop);
            try {
                // The characters' outline: the renderer asset lists the features and their materials.
                Outlines::InstallFeatures(*pipeline, assets / "render" / "Renderer.json");
            } catch (const Configs::ConfigError& e) {
                std::fprintf(stderr, "paintdudes: %s\n", e.what());
                return ExitBadInput;
            } catch (const GraphicsError& e) {
                std::fprintf(stderr, "paintdudes: %s\n", e.what());
                return ExitBadInput;
            }
            pipeline->SetEnabled(!options.noRender);
        }
        loop.AddSystem(LoopPhase::Cleanup, 100, [&prefs] {
            if (Application::isFocused()) {
                prefs.CommitFrame(Time::unscaledTime());
            } else {
                prefs.CommitFrame();  // a phone may end a game in the background without a word
            }
        });

        // The objects that outlive the scenes (the sound player's).
        Scene persistent(loop, "DontDestroyOnLoad");
        // The project scope: what outlives scenes (store, haptics, sound).
        Container project;
        CoreMechanic::ProjectInstaller(project, persistent, prefs, assets).InstallBindings();
        project.BindInstance<Publisher::IPublisherSdk>(*publisher);
        project.BindInstance<Publisher::LocalPublisher>(*publisher);
        project.BindInstance<CoreMechanic::OrbekApp>(orbekApp);

        // The demo is one scene, built at once. The game starts on the loading screen (build index 0),
        // which loads the game scene (1) behind it.
        std::unique_ptr<DemoResources> demoResources;  // outlives the demo scene, whose objects point into it
        std::unique_ptr<Scene> demoScene;
        SceneManager scenes(loop);
        if (window) {
            scenes.SetFrameBudget(1.0 / 120.0);  // loading work of half a 60 Hz frame between pictures
        }
        GameScene* game = nullptr;
        // --screenshots plays (by the built-in player) to a moment with part of the painting done.
        const bool autoplay = options.autoplay || !options.screenshots.empty();
        std::unique_ptr<Autoplayer> autoplayer;
        std::exception_ptr loadFailure;
        scenes.AddToBuild([&] { return MakeLoadingScene(loop, scenes, *publisher, assets, pipeline.get()); });
        scenes.AddToBuild([&]() -> std::unique_ptr<LoadableScene> {
            return MakeGameScene({loop, project, assets, options.painting, pipeline.get(), options.dev, options.screenshots});
        });
        scenes.activeSceneChanged().Subscribe([&](LoadableScene& active) {
            game = dynamic_cast<GameScene*>(&active);
            if (game != nullptr) {  // the loading screen has handed over: start-up measurements end here
                Log::Debug("first playable frame: " + std::to_string(Time::frameCount()) + ", game time " +
                           std::to_string(Time::time()) + " s");
            }
            if (game != nullptr && autoplay) {
                Autoplayer::Settings settings;
                settings.levels = options.levels;
                settings.chaos = options.chaos;
                // Its own generator: the player's choices draw nothing from the game's.
                settings.seed = options.seed ? static_cast<uint64_t>(static_cast<uint32_t>(*options.seed))
                                             : std::random_device{}();
                settings.paintingNames = Autoplayer::PaintingNames(assets / "paintings");
                autoplayer = std::make_unique<Autoplayer>(loop, game->scene(), game->Services(), std::move(settings));
            }
        });
        try {
            if (options.demo) {
                demoScene = std::make_unique<Scene>(loop, "Demo");
                demoResources = BuildDemoScene(*demoScene, loop, assets, /*scriptedClick=*/headless);
                if (pipeline) {
                    pipeline->Prepare(*demoScene);  // compiles the shaders now: a broken one stops start-up
                }
            } else {
                scenes.LoadScene(0);
            }
        } catch (...) {
            return ReportStartFailure(std::current_exception());
        }
        // A game scene that fails to load stops the run (the loading screen would wait for ever).
        scenes.loadCompleted().Subscribe([&loadFailure](AsyncOperation& operation) {
            if (operation.failed()) {
                loadFailure = operation.failure();
                Application::Quit(ExitBadInput);
            }
        });

        // Headless autoplay for a number of levels runs until they are won (or --frames run out); the store
        // screenshots until they are written.
        const long untilWon = options.autoplay && !options.demo && options.levels > 0 ? LONG_MAX : 0;
        const long untilQuit = untilWon != 0 || !options.screenshots.empty() ? LONG_MAX : 0;
        const long frames =
            options.frames > 0 ? options.frames : (untilQuit != 0 ? untilQuit : (headless ? DefaultHeadlessFrames : 0));
        StoreScreenshots storeScreenshots(options.screenshots);
        if (window) {
            double last = window->Now();
            for (long i = 0; (frames == 0 || i < frames) && !Application::isQuitting(); ++i) {
                const double start = window->Now();
                if (!window->PumpEvents()) {
                    break;
                }
                audio->Pause(!Application::isFocused());
                loop.RunFrame(start - last);
                storeScreenshots.AfterFrame(game, autoplayer);
                last = start;
                // The last frame, however the run ends (its frame count, or a quit such as --levels).
                if ((i + 1 == frames || Application::isQuitting()) && !options.screenshot.empty() && !loadFailure) {
                    ScreenCapture::CaptureToPng(nullptr, options.screenshot);
                }
                window->SwapBuffers();
                window->PaceFrame(start);
            }
        } else {
            // Fixed frames: a run is reproducible for a given --seed.
            for (long i = 0; i < frames && !Application::isQuitting(); ++i) {
                loop.RunFrame(FixedFrame);
                storeScreenshots.AfterFrame(game, autoplayer);
                if (options.noRender && rendering) {
                    // Nothing presents a frame here, and the driver would queue the painter's draws without
                    // end: hand them over once a frame, as a present would.
                    Graphics::Finish();
                }
            }
            if (!options.screenshot.empty() && !loadFailure) {
                if (options.noRender) {
                    Log::Warning("--screenshot needs rendering: nothing written with --no-render");
                } else {
                    ScreenCapture::CaptureToPng(nullptr, options.screenshot);
                }
            }
        }
        if (loadFailure) {
            status = ReportStartFailure(loadFailure);  // rethrows what is not a bad asset
        } else if (Application::isQuitting()) {
            status = Application::exitCode();
        }
        won = autoplayer ? autoplayer->WonLevels() : 0;
        autoplayForLevels = untilWon != 0;
        if (untilWon != 0 && !window && won < options.levels && status == 0) {
            std::fprintf(stderr, "paintdudes: autoplay won %d of %d levels in %lld frames\n", won, options.levels,
                         static_cast<long long>(Time::frameCount()));
            status = ExitFailure;
        }
        const Configs::PaintingsConfig* paintings = game != nullptr ? game->paintingsConfig() : nullptr;
        std::printf("Paint Dudes: %lld frames, %zu paintings configured, store %s%s\n",
                    static_cast<long long>(Time::frameCount()), paintings ? paintings->PaintingNames().size() : 0,
                    store.Path().c_str(), prefs.IsPersistent() ? "" : " (not persistent)");
        // Suspended tasks may still refer to the scenes' objects and services: they go first.
        autoplayer.reset();
        loop.Tasks().DestroyDetached();
        game = nullptr;
        scenes.UnloadAll();
        demoScene.reset();
        demoResources.reset();
    }
    // The last chance for what could not be stored during play (a disk that has room again).
    const bool saved = prefs.Save();
    if (!saved) {
        std::fprintf(stderr, "paintdudes: progress could not be saved: %s\n", PrefsFaultText(prefs.Fault()));
        if (autoplayForLevels && won > 0 && status == 0) {
            status = ExitFailure;  // the won levels are not in the store
        }
    }
    return status;
}
