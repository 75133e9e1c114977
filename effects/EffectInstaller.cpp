#include "effects/EffectInstaller.h"

#include "effects/EffectManager.h"
#include "effects/Effects.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"

namespace Corvane::Core::Effects {

Effects& EffectInstaller::Install(Engine::Container& container, Engine::TemplateLibrary& templates,
                                  Engine::Scene& scene) {
    // At the origin, unrotated: effects played without a parent take their positions from it.
    Engine::GameObject& root = Engine::Instantiate(templates, "Effects", scene, container);
    auto* effects = root.GetComponent<Effects>();
    if (effects == nullptr) {
        scene.Destroy(root);
        throw Engine::TemplateError(templates.FileOf("Effects").string() + ": the top object has no Effects registry");
    }
    container.BindInstance<Effects>(*effects);
    // Eager: the static effects are copied now, not on the first play.
    container.Emplace<EffectManager>(*effects).Init();
    effects->CheckTemplates();
    return *effects;
}

}  // namespace Corvane::Core::Effects
