#include "game/flow/GameInstaller.h"

#include <algorithm>
#include <stdexcept>

#include "effects/EffectConfig.h"
#include "effects/EffectInstaller.h"
#include "effects/EffectManager.h"
#include "engine/platform/Application.h"
#include "engine/publisher/IPublisherSdk.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Task.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/Scene.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/BombsConfig.h"
#include "foundation/DudesConfig.h"
#include "foundation/EnvironmentConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/UIConfig.h"
#include "game/dudes/BehaviourProvider.h"
#include "game/dudes/BombManager.h"
#include "game/dudes/BombsPool.h"
#include "game/dudes/DefaultSpawnBehaviour.h"
#include "game/dudes/DefaultTaskGiver.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/DudeSpawner.h"
#include "game/dudes/DudesPool.h"
#include "game/dudes/PatrolTaskGiver.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/TutorialSpawnBehaviour.h"
#include "game/dudes/WarpWaveTaskGiver.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/EnvironmentController.h"
#include "game/flow/Gallery.h"
#include "game/flow/Gameplay.h"
#include "game/flow/HintGiver.h"
#include "game/flow/MusicPlayer.h"
#include "game/flow/OrbekHelper.h"
#include "game/flow/SoundPlayer.h"
#include "game/flow/WinCelebration.h"
#include "game/ui/InterstitialPresenter.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/TapHint.h"
#include "game/ui/SettingsSlider.h"
#include "game/ui/UIFactory.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PaintingProvider.h"
#include "game/input/MobileInput.h"
#include "game/input/PCInput.h"
#include "game/paintings/Painter.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic {

using Engine::Container;

// Binds nothing yet. The container, scene and templates are held by reference and must outlive
// this object; the settings are owned, but their pointers still lead to the caller's configs,
// camera and paintings.
GameInstaller::GameInstaller(Container& container, Engine::Scene& scene, Engine::TemplateLibrary& templates,
                             Settings settings)
    : _container(container), _scene(scene), _templates(templates), _settings(std::move(settings)) {}

GameInstaller::~GameInstaller() {
    // Effect references met after the scene is gone must not reach its container.
    if (Corvane::Core::Effects::EffectConfig::FallbackContainer() == &_container) {
        // The comparison leaves the fallback alone when another container has been set since, for
        // instance by the installer of a newer scene.
        Corvane::Core::Effects::EffectConfig::SetFallbackContainer(nullptr);
    }
}

bool GameInstaller::VibrationEnabled(const Engine::PlayerPrefs& prefs) { return prefs.GetInt(VibrationKey, 1) == 1; }

void GameInstaller::InstallBindings() {
    const Settings& s = _settings;
    // Tested before anything is bound, so a throw leaves the container and the scene untouched. An
    // empty painting list or ground template name counts as missing too. The binding methods
    // dereference these pointers without testing them again.
    if (!s.painterShaders || s.mainCamera == nullptr || s.environmentConfig == nullptr ||
        s.paintingsConfig == nullptr || s.dudesConfig == nullptr || s.bombsConfig == nullptr ||
        s.uiConfig == nullptr || s.paintings.empty() || s.groundTemplate.empty()) {
        throw std::invalid_argument("GameInstaller: a setting is missing");
    }
    // The scene's token: cancelled when the game scene unloads or the program quits.
    _sceneToken = _scene.GetCancellationTokenOnUnload();
    // The effects first: the dudes' and bombs' effect references are served from them.
    Corvane::Core::Effects::EffectInstaller::Install(_container, _templates, _scene);
    // The fallback is set through a static function and holds the address of this scene's
    // container, which is why the destructor has to take it back.
    Corvane::Core::Effects::EffectConfig::SetFallbackContainer(&_container);
    BindConfigs();
    BindTools();
    BindServices();
    // Eager: the background gradient, which starts at once, then the publisher adapter, which makes the
    // level loop with its whole graph (progress read, input listening, the painting view made).
    _container.Resolve<EnvironmentController>();
    // This one call walks a long chain: OrbekHelper needs Gameplay, which needs the painter, the
    // painting provider, the behaviours and LevelManager, which needs the input. A binding that
    // cannot be built therefore shows up here and not in the middle of play.
    _container.Resolve<OrbekHelper>();
    // The local publisher's placeholder adverts need a panel to show them.
    if (_container.HasBinding<Engine::Publisher::LocalPublisher>()) {
        // Guarded by the binding check because the presenter's factory resolves LocalPublisher
        // itself.
        _container.Resolve<GameUI::InterstitialPresenter>();
    }
}

// Relies on InstallBindings having rejected null pointers. The factories bound later look their
// configs up by these types.
void GameInstaller::BindConfigs() {
    _container.BindInstance<Configs::PaintingsConfig>(*_settings.paintingsConfig);
    _container.BindInstance<Configs::EnvironmentConfig>(*_settings.environmentConfig);
    _container.BindInstance<Configs::DudesConfig>(*_settings.dudesConfig);
    _container.BindInstance<Configs::BombsConfig>(*_settings.bombsConfig);
    _container.BindInstance<Configs::UIConfig>(*_settings.uiConfig);
}

void GameInstaller::BindTools() {
    // The token must have been taken from the scene by now; a default one bound here would not be
    // tied to the scene's unloading.
    _container.BindInstance<Engine::CancellationToken>(_sceneToken);
    _container.BindInstance<Engine::Camera>(*_settings.mainCamera);
    // Made at once instead of lazily, because the ground is instantiated through it in the next
    // statement.
    auto& instantiator = _container.Emplace<Engine::Instantiator>(_templates, _scene, _container);
    // What the dudes and bombs walk on, and what the spawn rays hit.
    instantiator.Instantiate(_settings.groundTemplate);
    _container.BindLazyAs<Dudes::DudesPool, Tools::IPool<Dudes::Dude>>([](Container& c) {
        return std::make_unique<Dudes::DudesPool>(c.Resolve<Engine::Instantiator>(), c.Resolve<Configs::DudesConfig>());
    });
    _container.BindLazyAs<Dudes::BombsPool, Tools::IPool<Dudes::Bomb>>([](Container& c) {
        auto& instantiator = c.Resolve<Engine::Instantiator>();
        // The pool takes its scene and library from the bound instantiator, so bombs end up in the
        // same scene and come from the same templates as objects made through it.
        return std::make_unique<Dudes::BombsPool>(c.Resolve<Configs::BombsConfig>(), instantiator.scene(),
                                                  instantiator.library());
    });
}

void GameInstaller::BindServices() {
    const Engine::CancellationToken token = _sceneToken;
    if (Engine::Application::platform() == Engine::RuntimePlatform::WebGLPlayer) {
        _container.BindLazyAs<GameInput::MobileInput, GameInput::IInput>([token](Container& c) {
            return std::make_unique<GameInput::MobileInput>(c.Resolve<Engine::Camera>(), token);
        });
    } else {
        // The desktop's pointer is the mouse.
        _container.BindLazyAs<GameInput::PCInput, GameInput::IInput>([token](Container& c) {
            return std::make_unique<GameInput::PCInput>(c.Resolve<Engine::Camera>(), token);
        });
    }
    _container.BindLazy<EnvironmentController>([token](Container& c) {
        return std::make_unique<EnvironmentController>(c.Resolve<Configs::EnvironmentConfig>(),
                                                       c.Resolve<Engine::Camera>(), c.Resolve<Engine::PlayerPrefs>(),
                                                       token);
    });
    _container.BindLazyAs<GameUI::UIFactory, GameUI::IUIFactory>([](Container& c) {
        return std::make_unique<GameUI::UIFactory>(c.Resolve<Engine::Instantiator>(), c.Resolve<Configs::UIConfig>());
    });
    _container.BindLazy<GameUI::InterstitialPresenter>([](Container& c) {
        return std::make_unique<GameUI::InterstitialPresenter>(c.Resolve<Engine::Publisher::LocalPublisher>(),
                                                               c.Resolve<Engine::Instantiator>(),
                                                               c.Resolve<GameUI::UIFactory>());
    });
    const Paintings::PainterShaders shaders = *_settings.painterShaders;
    _container.BindLazyAs<Paintings::Painter, Paintings::IPainter>([shaders](Container& c) {
        auto painter = std::make_unique<Paintings::Painter>(shaders);
        painter->Construct(c.Resolve<Configs::PaintingsConfig>());
        return painter;
    });
    std::vector<Paintings::Painting*> paintings = _settings.paintings;
    _container.BindLazy<PaintingProvider>([paintings](Container& c) {
        return std::make_unique<PaintingProvider>(paintings, c.Resolve<Engine::PlayerPrefs>());
    });
    // The level lists are sized once for the largest painting: a level start then fills them in place.
    size_t mostRegions = 0;
    size_t mostColours = 0;
    for (const Paintings::Painting* painting : paintings) {
        mostRegions = std::max(mostRegions, painting->Blobs().size());
        mostColours = std::max(mostColours, painting->ActivePalette().size());
    }
    _container.BindLazy<Dudes::WaypointManager>([mostRegions](Container& c) {
        auto waypoints = std::make_unique<Dudes::WaypointManager>(c.Resolve<Configs::DudesConfig>());
        waypoints->Reserve(mostRegions);
        return waypoints;
    });
    using namespace Dudes;
    using namespace Dudes::Behaviours;
    _container.BindLazy<DudeSpawner>([mostColours](Container& c) {
        auto spawner = std::make_unique<DudeSpawner>(c.Resolve<Tools::IPool<Dude>>(),
                                                     c.Resolve<Configs::DudesConfig>(), c.Resolve<Engine::Camera>());
        spawner->Reserve(mostColours);
        return spawner;
    });
    _container.BindLazyAs<BombManager, IBombManager>([](Container& c) {
        return std::make_unique<BombManager>(c.Resolve<Configs::BombsConfig>(), c.Resolve<Tools::IPool<Bomb>>(),
                                             c.Resolve<Engine::Camera>(), c.Resolve<WaypointManager>());
    });
    _container.BindLazyAs<DudeManager, IDudeManager>(
        [](Container& c) { return std::make_unique<DudeManager>(c.Resolve<DudeSpawner>()); });
    _container.BindLazy<TaskFactory>(
        [](Container& c) { return std::make_unique<TaskFactory>(c.Resolve<Configs::DudesConfig>()); });
    // The five behaviour objects the painting behaviours share.
    _container.BindLazy<DefaultSpawnBehaviour>([](Container& c) {
        return std::make_unique<DefaultSpawnBehaviour>(c.Resolve<Configs::DudesConfig>(), c.Resolve<DudeManager>(),
                                                       c.Resolve<DudeSpawner>());
    });
    _container.BindLazy<TutorialSpawnBehaviour>([](Container& c) {
        return std::make_unique<TutorialSpawnBehaviour>(c.Resolve<Configs::DudesConfig>(), c.Resolve<DudeManager>(),
                                                        c.Resolve<DudeSpawner>(), c.Resolve<WaypointManager>());
    });
    _container.BindLazy<DefaultTaskGiver>([](Container& c) {
        return std::make_unique<DefaultTaskGiver>(c.Resolve<Configs::DudesConfig>(), c.Resolve<DudeManager>(),
                                                  c.Resolve<WaypointManager>(), c.Resolve<TaskFactory>());
    });
    _container.BindLazy<WarpWaveTaskGiver>([](Container& c) {
        return std::make_unique<WarpWaveTaskGiver>(c.Resolve<TaskFactory>(), c.Resolve<WaypointManager>());
    });
    _container.BindLazy<PatrolTaskGiver>([](Container& c) {
        return std::make_unique<PatrolTaskGiver>(c.Resolve<DudeManager>(), c.Resolve<TaskFactory>(),
                                                 c.Resolve<WaypointManager>());
    });
    _container.BindLazy<BehaviourProvider>([](Container& c) {
        return std::make_unique<BehaviourProvider>(c.Resolve<DefaultSpawnBehaviour>(),
                                                   c.Resolve<TutorialSpawnBehaviour>(), c.Resolve<DefaultTaskGiver>(),
                                                   c.Resolve<WarpWaveTaskGiver>(), c.Resolve<PatrolTaskGiver>());
    });
    _container.BindLazy<LevelManager>([](Container& c) {
        return std::make_unique<LevelManager>(c.Resolve<Dudes::IDudeManager>(), c.Resolve<Dudes::IBombManager>(),
                                              c.Resolve<Dudes::WaypointManager>(), c.Resolve<GameInput::IInput>());
    });
    _container.BindLazy<WinCelebration>([](Container& c) {
        auto& ui = c.Resolve<GameUI::UIFactory>();
        return std::make_unique<WinCelebration>(
            c.Resolve<Engine::Instantiator>(), [&ui] { return ui.safeArea(); }, c.Resolve<DudeManager>(),
            c.Resolve<TaskFactory>(), c.Resolve<ISoundPlayer>(),
            c.TryResolve<Corvane::Core::Effects::EffectManager>());
    });
    _container.BindLazy<Gameplay>([](Container& c) {
        // Made first, so that it outlives the loop that calls it.
        auto& celebration = c.Resolve<WinCelebration>();
        auto gameplay = std::make_unique<Gameplay>(
            c.Resolve<Engine::Instantiator>(), c.Resolve<Paintings::IPainter>(), c.Resolve<PaintingProvider>(),
            c.Resolve<Configs::PaintingsConfig>(), c.Resolve<Configs::DudesConfig>(),
            c.Resolve<Dudes::Behaviours::BehaviourProvider>(), c.Resolve<GameUI::IUIFactory>(),
            c.Resolve<ISoundPlayer>(), c.Resolve<IVibrate>(), c.Resolve<LevelManager>());
        gameplay->SetWinCelebration(&celebration);
        return gameplay;
    });
    _container.BindLazy<OrbekHelper>([](Container& c) {
        return std::make_unique<OrbekHelper>(c.Resolve<Gameplay>(), c.Resolve<GameUI::IUIFactory>(),
                                             c.Resolve<Engine::PlayerPrefs>(),
                                             c.Resolve<Engine::Publisher::IPublisherSdk>());
    });
}

void GameInstaller::Initialize() {
    // (The UI event system arrives with the screen panels; it will refresh its input modules here.)
    _container.Resolve<IVibrate>().SetEnabled(VibrationEnabled(_container.Resolve<Engine::PlayerPrefs>()));
    if (auto* sounds = _container.TryResolve<SoundPlayer>()) {
        sounds->Preload(_settings.dudesConfig->DeathSounds());
        sounds->Preload({std::string(ISoundPlayer::WinClip), std::string(ISoundPlayer::ClickClip),
                         std::string(ISoundPlayer::BoomClip)});
    }
    // Sound is the player's switch too ("Sound", on when absent), beside the vibration one.
    _container.Resolve<ISoundPlayer>().SetEnabled(
        GameUI::SettingsSlider::SoundEnabled(_container.Resolve<Engine::PlayerPrefs>()));
    // The music has its own switch ("Music", on when absent); it starts once the game is up.
    if (auto* music = _container.TryResolve<MusicPlayer>()) {
        music->SetEnabled(GameUI::SettingsSlider::MusicEnabled(_container.Resolve<Engine::PlayerPrefs>()));
        music->Begin();
    }
    auto& ui = _container.Resolve<GameUI::UIFactory>();
    ui.SpawnRoot();
    // Over the whole game: the player is told while progress cannot be saved.
    _container.Resolve<Engine::Instantiator>().Instantiate(GameUI::SaveNotice::TemplateName, ui.safeArea());
    KeepWonPaintings();
    // Copies made up front, twice what is alive at once (those still leaving while the next ones come):
    // play then builds none, and allocates nothing for them, in the middle of a level.
    _container.Resolve<Dudes::DudesPool>().Add(2 * _settings.dudesConfig->MaxDudes());
    _container.Resolve<Dudes::BombsPool>().Add(2 * _settings.bombsConfig->MaxBombs());
    _container.Resolve<Gameplay>().GameLoop(_sceneToken).Forget();
    // The first level's pointing hand watches the level the loop has just started.
    _container.Resolve<Engine::Instantiator>().Instantiate(GameUI::TapHint::TemplateName, ui.safeArea());
    // Hints for a stuck player, on the game clock.
    _scene.CreateGameObject("HintGiver").AddComponent<HintGiver>().Inject(_container);
}

namespace {

// Keeps the gallery's waiting pictures a frame from now (or the gallery does when it goes first).
Engine::Task<> KeepNextFrame(Gallery& gallery, Engine::CancellationToken token) {
    co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update, token);
    gallery.KeepPending();
}

}  // namespace

void GameInstaller::KeepWonPaintings() {
    const std::string& dataDir = Engine::Application::persistentDataPath();
    if (dataDir.empty()) {
        return;  // no data folder (tests): nothing is kept
    }
    Gallery& gallery = _container.Bind<Gallery>(std::make_unique<Gallery>(std::filesystem::path(dataDir) / "gallery"));
    _container.Resolve<Gameplay>().LevelPainted().Subscribe(
        [&gallery, token = _sceneToken](const Paintings::PaintingCanvas& canvas) {
            Paintings::Painting& painting = canvas.Painting();
            // The picture is read now, before the canvas is washed; its PNG is made a frame later, so
            // that no one frame pays for both (about 11 and 20 ms here).
            gallery.KeepLater(painting.HashCode(), Gallery::Compose(canvas.ColorTexture(), painting.Outline()));
            KeepNextFrame(gallery, token).Forget();
        });
}

}  // namespace CoreMechanic
