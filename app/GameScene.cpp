#include "app/GameScene.h"

#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/TemplateReader.h"
#include "foundation/PaintingsConfig.h"
#include "game/flow/GameInstaller.h"
#include "game/flow/GizmosDrawer.h"
#include "game/flow/TimeScaler.h"
#include "game/paintings/PainterShaders.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "game/paintings/PaintingLoader.h"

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

class RunningGame final : public GameScene {
public:
    RunningGame(Engine::Scene& scene, Engine::Container& project, const std::filesystem::path& assets,
                const GameConfigs& configs)
        : _templates(assets / "templates"), _container(&project) {
        _templates.Register("Camera", BuildCamera);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(_templates);

        _paintings = CoreMechanic::Paintings::PaintingLoader(assets / "paintings").LoadAll(configs.paintings);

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
        _installer = std::make_unique<CoreMechanic::GameInstaller>(_container, scene, _templates, std::move(settings));
        _installer->InstallBindings();
        _installer->Initialize();
    }

    ~RunningGame() override {
        // The services go before the paintings they point at.
        _installer.reset();
    }

private:
    Engine::TemplateLibrary _templates;
    std::vector<std::unique_ptr<CoreMechanic::Paintings::Painting>> _paintings;
    Engine::Container _container;
    std::unique_ptr<CoreMechanic::GameInstaller> _installer;
};

}  // namespace

std::unique_ptr<GameScene> StartGameScene(Engine::Scene& scene, Engine::Container& project,
                                          const std::filesystem::path& assets, const GameConfigs& configs) {
    return std::make_unique<RunningGame>(scene, project, assets, configs);
}
