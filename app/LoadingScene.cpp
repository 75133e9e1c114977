/*
 * Builds the loading screen from its template in one go on activation, then hands the loader
 * component found on it the scene manager and publisher SDK, through which it works from then on.
 */
#include "app/LoadingScene.h"

#include <stdexcept>
#include <string>

#include "engine/render/RenderPipeline.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/ui/GameLoader.h"
#include "game/ui/LoadingTemplate.h"

namespace {

class LoadingScreen final : public Engine::LoadableScene {
public:
    LoadingScreen(Engine::PlayerLoop& loop, Engine::SceneManager& scenes, const Engine::Publisher::IPublisherSdk& sdk,
                  const std::filesystem::path& assets, Engine::RenderPipeline* pipeline)
        : _scene(loop, "Loading"), _templates(assets / "templates"), _scenes(scenes), _sdk(sdk), _pipeline(pipeline) {
        // Has to come before Activate, which instantiates from this library.
        GameUI::RegisterLoadingTemplate(_templates);
    }

    const std::string& name() const override { return _scene.name(); }
    // Nothing to spread over frames: it is the first thing shown.
    void PlanLoading(Engine::SceneLoadPlan&) override {}

    void Activate() override {
        Engine::GameObject& root = Engine::Instantiate(_templates, "UI/Loading", _scene, _container);
        auto* loader = root.GetComponent<GameUI::GameLoader>();
        if (loader == nullptr) {
            // A logic_error is not among the types ReportStartFailure turns into exit status 2, so
            // there it is rethrown as an unexpected failure.
            throw std::logic_error("UI/Loading: the template made no GameLoader");
        }
        loader->Bind(_scenes, _sdk);
        // The pipeline is null in a run without graphics; Prepare comes last so that the
        // instantiated objects are already in the scene.
        if (_pipeline != nullptr) {
            _pipeline->Prepare(_scene);
        }
    }

private:
    // Members are destroyed in reverse order, so the container and templates go before the scene.
    Engine::Scene _scene;
    Engine::TemplateLibrary _templates;
    Engine::Container _container;  // nothing to inject: the loader is handed what it needs
    Engine::SceneManager& _scenes;
    const Engine::Publisher::IPublisherSdk& _sdk;
    Engine::RenderPipeline* _pipeline;
};

}  // namespace

std::unique_ptr<Engine::LoadableScene> MakeLoadingScene(Engine::PlayerLoop& loop, Engine::SceneManager& scenes,
                                                        const Engine::Publisher::IPublisherSdk& sdk,
                                                        const std::filesystem::path& assets,
                                                        Engine::RenderPipeline* pipeline) {
    // The scene manager, SDK and pipeline are kept by reference or pointer, not owned: they must
    // outlive the returned scene.
    return std::make_unique<LoadingScreen>(loop, scenes, sdk, assets, pipeline);
}
