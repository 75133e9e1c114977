#include "app/GameScene.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "effects/EffectTemplates.h"

#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/BombsConfig.h"
#include "foundation/DudesConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/TemplateReader.h"
#include "foundation/UIConfig.h"
#include "game/dudes/DudeTemplates.h"
#include "game/flow/GameInstaller.h"
#include "game/flow/GizmosDrawer.h"
#include "game/flow/TimeScaler.h"
#include "game/paintings/PainterShaders.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "game/paintings/PaintingError.h"
#include "game/paintings/PaintingLoader.h"
#include "game/ui/SettingsTemplates.h"
#include "game/ui/UITemplates.h"

namespace {

// The camera from its template: "position", "rotation" (Euler degrees), "fieldOfView", "near", "far",
// "background" ("#RRGGBB").
void BuildCamera(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context) {
    const Tools::TemplateReader read(data, context.file);
    root.transform().SetPosition(read.Triple("position"));
    root.transform().SetEulerAngles(read.Triple("rotation"));
    auto& camera = root.AddComponent<Engine::Camera>();
    camera.SetFieldOfView(read.Number("fieldOfView"));
    camera.SetClipPlanes(read.Number("near"), read.Number("far"));
    camera.SetBackgroundColor(read.Color("background"));
    camera.SetAsMain();
}

using PaintingList = std::vector<std::unique_ptr<CoreMechanic::Paintings::Painting>>;

// The configured paintings, turned so that `start` comes first and the configured order goes on after it
// (a folder that is not configured is loaded and put in front). Throws PaintingError for an unknown name.
void StartOn(PaintingList& paintings, const std::vector<std::string>& names,
             const CoreMechanic::Paintings::PaintingLoader& loader, const std::string& start) {
    const auto folder = loader.PaintingsDir() / start;
    std::error_code ec;
    if (start.find('/') != std::string::npos || start == "." || start == ".." ||
        !std::filesystem::is_regular_file(folder / CoreMechanic::Paintings::PaintingLoader::DescriptionFile, ec)) {
        std::string known;
        for (const std::string& name : names) {
            known += (known.empty() ? "" : ", ") + name;
        }
        throw CoreMechanic::Paintings::PaintingError("--painting: no painting \"" + start + "\" in " +
                                                     loader.PaintingsDir().string() + " (configured: " + known +
                                                     ")");
    }
    const auto configured = std::find(names.begin(), names.end(), start);
    if (configured != names.end()) {
        std::rotate(paintings.begin(), paintings.begin() + (configured - names.begin()), paintings.end());
    } else {
        paintings.insert(paintings.begin(), loader.Load(start));
    }
}

// The pools and the UI factory copy these templates only when they are first needed: build each once now,
// so that broken template data stops the start-up instead of a level.
void CheckTemplate(Engine::TemplateLibrary& templates, Engine::Scene& scene, const std::string& name) {
    scene.Destroy(templates.Build(name, scene, nullptr));
    scene.FlushDestroyed();  // gone before the first frame draws or ticks it
}

class RunningGame final : public GameScene {
public:
    RunningGame(Engine::Scene& scene, Engine::Container& project, const std::filesystem::path& assets,
                const GameConfigs& configs, const std::string& startPainting)
        : _templates(assets / "templates"), _container(&project) {
        _templates.Register("Camera", BuildCamera);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(_templates);
        Corvane::Core::Effects::RegisterEffectTemplates(_templates);
        CoreMechanic::Dudes::RegisterDudeTemplates(_templates);
        GameUI::RegisterSettingsTemplates(_templates);
        GameUI::RegisterUITemplates(_templates);

        const CoreMechanic::Paintings::PaintingLoader loader(assets / "paintings");
        _paintings = loader.LoadAll(configs.paintings);
        if (!startPainting.empty()) {
            StartOn(_paintings, configs.paintings.PaintingNames(), loader, startPainting);
        }
        CheckTemplate(_templates, scene, configs.dudes.DudePrefab());
        CheckTemplate(_templates, scene, configs.bombs.BombPrefab());
        for (const std::string* panel : {&configs.ui.Canvas(), &configs.ui.LevelUI(), &configs.ui.ProgressBar(),
                                         &configs.ui.NextButton(), &configs.ui.Settings(), &configs.ui.RateUs()}) {
            CheckTemplate(_templates, scene, *panel);
        }

        Engine::GameObject& cameraObject = Engine::Instantiate(_templates, "MainCamera", scene, _container);
        scene.CreateGameObject("TimeScaler").AddComponent<CoreMechanic::TimeScaler>();
        scene.CreateGameObject("GizmosDrawer").AddComponent<CoreMechanic::GizmosDrawer>();

        using Engine::Shader;
        CoreMechanic::GameInstaller::Settings settings;
        settings.painterShaders.emplace(Shader::Find("Painting/Color"), Shader::Find("Painting/Clear"),
                                        Shader::Find("Painting/Animated"), Shader::Find("Painting/AnimatedAll"),
                                        Shader::Find("Painting/Highlight"));
        settings.mainCamera = cameraObject.GetComponent<Engine::Camera>();
        settings.environmentConfig = &configs.environment;
        settings.paintingsConfig = &configs.paintings;
        settings.dudesConfig = &configs.dudes;
        settings.bombsConfig = &configs.bombs;
        settings.uiConfig = &configs.ui;
        for (const auto& painting : _paintings) {
            settings.paintings.push_back(painting.get());
        }
        settings.groundTemplate = "Ground";
        _installer = std::make_unique<CoreMechanic::GameInstaller>(_container, scene, _templates, std::move(settings));
        _installer->InstallBindings();
        _installer->Initialize();
    }

    ~RunningGame() override {
        // The services go before the paintings they point at.
        _installer.reset();
    }

    Engine::Container& Services() override { return _container; }

private:
    Engine::TemplateLibrary _templates;
    PaintingList _paintings;
    Engine::Container _container;
    std::unique_ptr<CoreMechanic::GameInstaller> _installer;
};

}  // namespace

std::unique_ptr<GameScene> StartGameScene(Engine::Scene& scene, Engine::Container& project,
                                          const std::filesystem::path& assets, const GameConfigs& configs,
                                          const std::string& startPainting) {
    return std::make_unique<RunningGame>(scene, project, assets, configs, startPainting);
}
