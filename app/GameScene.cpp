#include "app/GameScene.h"

#include <optional>

#include <algorithm>
#include <array>
#include <functional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "effects/EffectTemplates.h"

#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Shader.h"
#include "engine/scene/Component.h"
#include "engine/scene/Container.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/AssetPath.h"
#include "foundation/BombsConfig.h"
#include "foundation/ConfigLoader.h"
#include "foundation/EnvironmentConfig.h"
#include "foundation/DudesConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/TemplateReader.h"
#include "foundation/UIConfig.h"
#include "game/dudes/DudeTemplates.h"
#include "game/flow/GameInstaller.h"
#include "game/flow/Gameplay.h"
#include "game/flow/PaintingProvider.h"
#include "game/paintings/CardFraming.h"
#include "game/flow/SoundPlayer.h"
#include "game/flow/GizmosDrawer.h"
#include "game/flow/TimeScaler.h"
#include "game/paintings/PainterShaders.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "game/paintings/PaintingError.h"
#include "game/paintings/PaintingLoader.h"
#include "game/ui/DebugLevelControl.h"
#include "game/ui/DebugOptions.h"
#include "game/ui/DebugTemplates.h"
#include "game/ui/DeveloperWindowOpener.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/SettingsTemplates.h"
#include "game/ui/UITemplates.h"
#include "tools/screenshots/ScreenShotMaker.h"

namespace {

// The camera from its template: "position", "rotation" (Euler degrees), "fieldOfView" (vertical),
// "fitWidthAspect" (narrower screens keep the width seen at this width / height), "near", "far",
// "background" ("#RRGGBB"); optional "framing": the card the camera keeps in view below the HUD
// ("cardCenter", "cardSize", "hudHeight", "referenceResolution", "matchWidthOrHeight", "widthFraction",
// "gap"; see CardFraming). With framing, "position" is only where the camera starts.
void BuildCamera(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context) {
    const Tools::TemplateReader read(data, context.file);
    root.transform().SetPosition(read.Triple("position"));
    root.transform().SetEulerAngles(read.Triple("rotation"));
    auto& camera = root.AddComponent<Engine::Camera>();
    camera.SetFieldOfView(read.Number("fieldOfView"));
    camera.SetFitWidthAspect(read.Positive("fitWidthAspect"));
    camera.SetClipPlanes(read.Number("near"), read.Number("far"));
    camera.SetBackgroundColor(read.Color("background"));
    camera.SetAsMain();
    if (read.Has("framing")) {
        const Tools::TemplateReader f = read.Child("framing");
        CoreMechanic::Paintings::CardFraming::Settings s;
        s.cardCenter = f.Triple("cardCenter");
        s.cardSize = f.Pair("cardSize");
        s.hudHeight = f.Number("hudHeight");
        s.referenceResolution = f.Pair("referenceResolution");
        s.matchWidthOrHeight = f.Number("matchWidthOrHeight");
        s.widthFraction = f.Positive("widthFraction");
        s.gap = f.Number("gap");
        root.AddComponent<CoreMechanic::Paintings::CardFraming>().Configure(s);
    }
}

using PaintingList = std::vector<std::unique_ptr<CoreMechanic::Paintings::Painting>>;

// The configured paintings, turned so that `start` comes first and the configured order goes on after it
// (a folder that is not configured is loaded and put in front). Throws PaintingError for an unknown name.
void StartOn(PaintingList& paintings, const std::vector<std::string>& names,
             const CoreMechanic::Paintings::PaintingLoader& loader, const std::string& start) {
    const Tools::AssetFile description = Tools::ResolveAssetPath(
        loader.PaintingsDir(),
        start + "/" + std::string(CoreMechanic::Paintings::PaintingLoader::DescriptionFile));
    if (start.find('/') != std::string::npos || description.Refused() || !description.exists) {
        std::string known;
        for (const std::string& name : names) {
            known += (known.empty() ? "" : ", ") + name;
        }
        throw CoreMechanic::Paintings::PaintingError(
            "--painting: no painting \"" + start + "\" in " + loader.PaintingsDir().string() +
            (description.Refused() ? " (" + description.refusal + ")" : "") + " (configured: " + known + ")");
    }
    const auto configured = std::find(names.begin(), names.end(), start);
    if (configured != names.end()) {
        std::rotate(paintings.begin(), paintings.begin() + (configured - names.begin()), paintings.end());
    } else {
        paintings.insert(paintings.begin(), loader.Describe(start));
    }
}

// The pools and the UI factory copy these templates only when they are first needed: build each once now,
// so that broken template data stops the start-up instead of a level.
void CheckTemplate(Engine::TemplateLibrary& templates, Engine::Scene& scene, const std::string& name) {
    scene.Destroy(templates.Build(name, scene, nullptr));
    scene.FlushDestroyed();  // gone before the first frame draws or ticks it
}

std::filesystem::path ConfigFile(const std::filesystem::path& assets, std::string_view fileName) {
    return assets / "configs" / fileName;
}

// A config's template name, where that config names it.
struct NamedTemplate {
    const std::string* name;
    std::string_view configFile;
    const char* field;
};

// A template that a config names but that is missing, or that leads outside the templates folder, is the
// config's mistake: the message names the config's file and field (and the template's file).
void CheckNamedTemplate(const Engine::TemplateLibrary& templates, const std::filesystem::path& assets,
                        const NamedTemplate& named) {
    const std::string& name = *named.name;
    const Engine::ContainedPath file = templates.Locate(name);
    if (file && templates.Exists(name)) {
        return;
    }
    throw Configs::ConfigError(ConfigFile(assets, named.configFile).string() + ": field \"" + named.field +
                               "\": template \"" + name + "\" " +
                               (file ? "not found (no file " + file.path.string() + ")"
                                     : "refused: " + file.path.string() + " " + file.refusal));
}

// Sounds a config names are looked up at start-up: one that leads outside the assets folder stops it.
void CheckNamedSounds(const std::filesystem::path& assets, const Configs::DudesConfig& dudes) {
    const std::vector<std::string>& sounds = dudes.DeathSounds();
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (const Tools::AssetFile file = CoreMechanic::SoundPlayer::FindClip(assets, sounds[i]);
            file.Refused()) {
            throw Configs::ConfigError(ConfigFile(assets, Configs::DudesConfig::FileName).string() +
                                       ": field \"deathSounds[" + std::to_string(i) +
                                       "]\": " + file.RefusalMessage(sounds[i]));
        }
    }
}

struct LoadedConfigs {
    Configs::DudesConfig dudes;
    Configs::BombsConfig bombs;
    Configs::PaintingsConfig paintings;
    Configs::EnvironmentConfig environment;
    Configs::UIConfig ui;
};

LoadedConfigs LoadConfigs(const std::filesystem::path& assets) {
    return LoadedConfigs{
        Configs::DudesConfig::Load(ConfigFile(assets, Configs::DudesConfig::FileName)),
        Configs::BombsConfig::Load(ConfigFile(assets, Configs::BombsConfig::FileName)),
        Configs::PaintingsConfig::Load(ConfigFile(assets, Configs::PaintingsConfig::FileName)),
        Configs::EnvironmentConfig::Load(ConfigFile(assets, Configs::EnvironmentConfig::FileName)),
        Configs::UIConfig::Load(ConfigFile(assets, Configs::UIConfig::FileName)),
    };
}

// How much of the loading bar each kind of work fills (a painting's pictures and checks are the bulk).
constexpr float ConfigsWeight = 1.0f;
constexpr float DescriptionsWeight = 1.0f;
constexpr float PaintingWeight = 4.0f;
// Load steps of a painting's pictures: each decodes, checks or uploads one (see PaintingLoader).
constexpr int PaintingSteps = 6;

// Keeps in memory the pictures of the painting in play, and lets go of every other painting's. The painting
// a won level leads to is the provider's Current from the next button's click on. It comes in a step a frame
// once the outline of the painting left has faded out and gone, in the last 0.3 s of the completion sequence
// (18 frames for six steps), so the level loop finds it loaded. It is not brought in during play: two
// paintings' pictures (about 13.5 MB each) would then sit in memory through the whole level and the win's own
// work (the gallery's picture) on top of them.
class PaintingResidency final : public Engine::Component {
public:
    PaintingResidency(std::vector<CoreMechanic::Paintings::Painting*> all,
                      const CoreMechanic::PaintingProvider& provider, const CoreMechanic::Gameplay& gameplay)
        : _all(std::move(all)), _provider(provider), _gameplay(gameplay) {}

    void Update() override {
        using CoreMechanic::Paintings::Painting;
        // The level loop takes its next painting up only between levels: until then the canvas and the view
        // still use the one before.
        const CoreMechanic::Paintings::PaintingCanvas* canvas = _gameplay.Canvas();
        const std::array<const Painting*, 3> inUse = {&_gameplay.CurrentPainting(),
                                                      canvas != nullptr ? &canvas->Painting() : nullptr,
                                                      _gameplay.PaintingCanvasView().Shown()};
        // A won level's painting keeps its mask through the wash-out, but its outline and effect go once
        // faded out; the painting it leads to comes in only then (in the half of the wash-out left), so that
        // the two paintings' pictures overlap by the old mask alone.
        CoreMechanic::Paintings::PaintingCanvasUI& view = _gameplay.PaintingCanvasView();
        const Painting* shown = view.Shown();
        if (_gameplay.Completing() && shown != nullptr && shown != &_provider.Current() && shown->IsLoaded()) {
            if (!view.PicturesHidden()) {
                return;
            }
            view.ReleaseHiddenPictures();
        }
        CoreMechanic::Paintings::KeepLevelPaintingsResident(_all, _provider.Current(), /*next=*/nullptr, inUse);
    }

private:
    std::vector<CoreMechanic::Paintings::Painting*> _all;
    const CoreMechanic::PaintingProvider& _provider;
    const CoreMechanic::Gameplay& _gameplay;
};
constexpr float TemplateWeight = 1.0f;
constexpr float ShadersWeight = 2.0f;

class RunningGame final : public GameScene {
public:
    explicit RunningGame(const Setup& setup)
        : _setup(setup),
          _scene(setup.loop, "Game"),
          _templates(setup.assets / "templates"),
          _container(&setup.project) {
        _templates.Register("Camera", BuildCamera);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(_templates);
        Corvane::Core::Effects::RegisterEffectTemplates(_templates);
        CoreMechanic::Dudes::RegisterDudeTemplates(_templates);
        GameUI::RegisterSettingsTemplates(_templates);
        GameUI::RegisterUITemplates(_templates);
        GameUI::RegisterDebugTemplates(_templates);
    }

    ~RunningGame() override {
        // The services go before the paintings they point at.
        _installer.reset();
    }

    const std::string& name() const override { return _scene.name(); }
    Engine::Container& Services() override { return _container; }
    Engine::Scene& scene() override { return _scene; }
    const Configs::PaintingsConfig* paintingsConfig() const override {
        return _configs ? &_configs->paintings : nullptr;
    }

    void PlanLoading(Engine::SceneLoadPlan& plan) override {
        // The steps after the configs depend on them: the plan grows as it goes.
        plan.Add("configs", ConfigsWeight, [this, &plan] {
            _configs.emplace(LoadConfigs(_setup.assets));
            CheckNamedAssets();
            PlanRest(plan);
        });
    }

    void Activate() override {
        Engine::GameObject& cameraObject = Engine::Instantiate(_templates, "MainCamera", _scene, _container);
        _scene.CreateGameObject("TimeScaler").AddComponent<CoreMechanic::TimeScaler>();
        _scene.CreateGameObject("GizmosDrawer").AddComponent<CoreMechanic::GizmosDrawer>();

        CoreMechanic::GameInstaller::Settings settings;
        settings.painterShaders = _painterShaders;  // compiled while loading
        settings.mainCamera = cameraObject.GetComponent<Engine::Camera>();
        settings.environmentConfig = &_configs->environment;
        settings.paintingsConfig = &_configs->paintings;
        settings.dudesConfig = &_configs->dudes;
        settings.bombsConfig = &_configs->bombs;
        settings.uiConfig = &_configs->ui;
        for (const auto& painting : _paintings) {
            settings.paintings.push_back(painting.get());
        }
        settings.groundTemplate = "Ground";
        _installer = std::make_unique<CoreMechanic::GameInstaller>(_container, _scene, _templates, std::move(settings));
        _installer->InstallBindings();
        BindDeveloperTools();
        _installer->Initialize();
        std::vector<CoreMechanic::Paintings::Painting*> all;
        for (const auto& painting : _paintings) {
            all.push_back(painting.get());
        }
        _scene.CreateGameObject("PaintingResidency")
            .AddComponent<PaintingResidency>(std::move(all), _container.Resolve<CoreMechanic::PaintingProvider>(),
                                             _container.Resolve<CoreMechanic::Gameplay>());
        if (_setup.pipeline != nullptr) {
            _setup.pipeline->Prepare(_scene);  // the renderers' materials and meshes, the fonts' atlases
        }
        // Store screenshots at every listed size, on F1 (a desktop tool).
        if (Engine::Application::platform() != Engine::RuntimePlatform::WebGLPlayer) {
            _screenShotMaker = &Corvane::ScreenshotMaker::AddScreenShotMaker(
                _scene, _setup.pipeline, _setup.assets / "configs" / "ScreenShotSizes.json", _setup.screenshotsDir);
        }
    }

    Corvane::ScreenshotMaker::ScreenShotMaker* screenShotMaker() const override { return _screenShotMaker; }

private:
    // What the configs name is theirs to answer for: a missing or refused template or sound is reported
    // on the config's field.
    void CheckNamedAssets() const {
        using Configs::DudesConfig, Configs::BombsConfig, Configs::PaintingsConfig, Configs::UIConfig;
        const UIConfig& ui = _configs->ui;
        for (const NamedTemplate& named : {
                 NamedTemplate{&_configs->dudes.DudePrefab(), DudesConfig::FileName, "dudePrefab"},
                 NamedTemplate{&_configs->bombs.BombPrefab(), BombsConfig::FileName, "bombPrefab"},
                 NamedTemplate{&_configs->paintings.Canvas(), PaintingsConfig::FileName, "canvas"},
                 NamedTemplate{&ui.Canvas(), UIConfig::FileName, "canvas"},
                 NamedTemplate{&ui.LevelUI(), UIConfig::FileName, "levelUI"},
                 NamedTemplate{&ui.ProgressBar(), UIConfig::FileName, "progressBar"},
                 NamedTemplate{&ui.NextButton(), UIConfig::FileName, "nextButton"},
                 NamedTemplate{&ui.Settings(), UIConfig::FileName, "settings"},
                 NamedTemplate{&ui.RateUs(), UIConfig::FileName, "rateUs"},
                 NamedTemplate{&ui.DebugWindow(), UIConfig::FileName, "debugWindow"},
             }) {
            CheckNamedTemplate(_templates, _setup.assets, named);
        }
        CheckNamedSounds(_setup.assets, _configs->dudes);
    }

    void PlanRest(Engine::SceneLoadPlan& plan) {
        // Every painting's description now (the progress needs their hash codes); the pictures of the first
        // (which sizes the canvas) and of the one the store goes on with, checked, before the game starts.
        // The others load while it is played.
        plan.Add("paintings", DescriptionsWeight, [this] {
            const std::string namedBy =
                ConfigFile(_setup.assets, Configs::PaintingsConfig::FileName).string() + ": field \"paintings\"";
            _paintings = _loader.DescribeAll(_configs->paintings.PaintingNames(), namedBy);
            for (size_t i = 0; i < _paintings.size(); ++i) {
                _paintingNames.emplace_back(_paintings[i].get(), _configs->paintings.PaintingNames()[i]);
            }
        });
        PlanPictures(plan, "painting " + _configs->paintings.PaintingNames().front(),
                     [this] { return _paintings.front().get(); });
        if (!_setup.startPainting.empty() || !_setup.screenshotsDir.empty()) {
            plan.Add("start painting", 0.0f, [this] {
                // The store screenshots (--screenshots) show a busy picture unless told which: the last
                // configured painting, which has the most regions.
                const std::string start = _setup.startPainting.empty()
                                              ? _configs->paintings.PaintingNames().back()
                                              : _setup.startPainting;
                const size_t before = _paintings.size();
                StartOn(_paintings, _configs->paintings.PaintingNames(), _loader, start);
                if (_paintings.size() != before) {  // a folder the config does not list, put in front
                    _paintingNames.emplace_back(_paintings.front().get(), start);
                }
            });
        }
        PlanPictures(plan, "current painting", [this] {
            if (_current == nullptr) {
                std::vector<CoreMechanic::Paintings::Painting*> all;
                for (const auto& painting : _paintings) {
                    all.push_back(painting.get());
                }
                _current = &CoreMechanic::PaintingProvider::PeekCurrent(
                    std::move(all), _setup.project.Resolve<Engine::PlayerPrefs>());
                // The first painting's pictures were for its checks (its mask size stays known): when the
                // store goes on with another, they go before that one's come in, not two paintings at once.
                for (const auto& painting : _paintings) {
                    if (painting.get() != _current) {
                        painting->Release();
                    }
                }
            }
            return _current;
        });
        const Configs::UIConfig& ui = _configs->ui;
        static const std::string saveNotice = GameUI::SaveNotice::TemplateName;
        for (const std::string* name : {&_configs->dudes.DudePrefab(), &_configs->bombs.BombPrefab(), &ui.Canvas(),
                                        &ui.LevelUI(), &ui.ProgressBar(), &ui.NextButton(), &ui.Settings(),
                                        &ui.RateUs(), &ui.DebugWindow(), &saveNotice}) {
            plan.Add("template " + *name, TemplateWeight, [this, name] { CheckTemplate(_templates, _scene, *name); });
        }
        plan.Add("shaders", ShadersWeight, [this] {
            using Engine::Shader;
            _painterShaders.emplace(Shader::Find("Painting/Color"), Shader::Find("Painting/Clear"),
                                    Shader::Find("Painting/Animated"), Shader::Find("Painting/AnimatedAll"),
                                    Shader::Find("Painting/Highlight"));
        });
    }

    // Plan steps that load the pictures of `painting()` a piece a step; the last one finishes them. A painting
    // whose files have not arrived is left to the level loop, which waits for it.
    void PlanPictures(Engine::SceneLoadPlan& plan, const std::string& what,
                      std::function<CoreMechanic::Paintings::Painting*()> painting) {
        for (int i = 0; i < PaintingSteps; ++i) {
            plan.Add(what, PaintingWeight / PaintingSteps, [painting, last = i + 1 == PaintingSteps] {
                CoreMechanic::Paintings::Painting* p = painting();
                if (p->Pending()) {
                    return;  // its files are still on their way: the level loop waits for them
                }
                if (last) {
                    p->Load();
                } else {
                    p->LoadStep();
                }
            });
        }
    }

    // The developer window (F2) and its tools: the dude count and a jump to any painting. Off in a
    // player's game (release builds without --dev), where the window and tools remove themselves.
    void BindDeveloperTools() {
        const GameUI::DeveloperTools tools = GameUI::DeveloperTools::ForRun(_setup.developerTools);
        _container.Bind<GameUI::DeveloperTools>(std::make_unique<GameUI::DeveloperTools>(tools));
        if (!tools.Enabled()) {
            return;
        }
        _container.BindLazyAs<GameUI::DebugLevelControl, GameUI::IDebugLevelControl>(
            [this](Engine::Container& c) {
                return std::make_unique<GameUI::DebugLevelControl>(
                    c.Resolve<CoreMechanic::Gameplay>(), c.Resolve<CoreMechanic::PaintingProvider>(), _paintingNames);
            });
        Engine::GameObject& opener = _scene.CreateGameObject("DeveloperWindowOpener");
        opener.AddComponent<GameUI::DeveloperWindowOpener>();
        Engine::InjectTree(opener, _container);
    }

    Setup _setup;
    Engine::Scene _scene;
    Engine::TemplateLibrary _templates;
    std::optional<LoadedConfigs> _configs;
    std::optional<CoreMechanic::Paintings::PainterShaders> _painterShaders;
    CoreMechanic::Paintings::PaintingLoader _loader{_setup.assets / "paintings"};
    PaintingList _paintings;
    CoreMechanic::Paintings::Painting* _current = nullptr;  // the store's current painting, loaded ahead
    GameUI::DebugLevelControl::Names _paintingNames;  // the folder each painting came from
    Engine::Container _container;
    std::unique_ptr<CoreMechanic::GameInstaller> _installer;
    Corvane::ScreenshotMaker::ScreenShotMaker* _screenShotMaker = nullptr;
};

}  // namespace

std::unique_ptr<GameScene> MakeGameScene(const GameScene::Setup& setup) { return std::make_unique<RunningGame>(setup); }
