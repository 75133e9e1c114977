#pragma once

#include "engine/scene/Component.h"

namespace Engine {
class GameObject;
class TemplateLibrary;
}  // namespace Engine

namespace CoreMechanic::Dudes {

// Lets an explosion's particles kill: every dude that a particle of the systems on this object hits
// explodes. Sits on the root of an explosion effect whose particles collide and send collision messages.
class Explosion : public Engine::Component {
public:
    // Registers the builder "ExplosionEffect": a particle effect (same data as "ParticleEffect") with an
    // Explosion on its root.
    static void RegisterTemplate(Engine::TemplateLibrary& library);

    void OnParticleCollision(Engine::GameObject& other) override;
};

}  // namespace CoreMechanic::Dudes
