/*
 * Builds a particle effect from template data and adds the component to the same root. Each
 * collision reported there reaches Explode only when the object hit carries a Dude itself.
 */
#include "game/dudes/Explosion.h"

#include "effects/EffectTemplates.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/Dude.h"

namespace CoreMechanic::Dudes {

void Explosion::RegisterTemplate(Engine::TemplateLibrary& library) {
    library.Register("ExplosionEffect", [](Engine::GameObject& root, const nlohmann::json& data,
                                           Engine::TemplateLibrary::Context& context) {
        Corvane::Core::Effects::BuildParticleEffect(root, data, context);
        root.AddComponent<Explosion>();
    });
}

void Explosion::OnParticleCollision(Engine::GameObject& other) {
    // Anything else in the blast (the ground, a bomb) is left alone.
    if (Dude* dude = other.GetComponent<Dude>()) {
        // Hits are not remembered here, so a dude reported twice gets two calls.
        dude->Explode();
    }
}

}  // namespace CoreMechanic::Dudes
