#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/TemplateLibrary.h"

namespace Engine {
class GameObject;
}

namespace Corvane::Core::Effects {

// Registers the builders "Effects" (the registry and its list of effects), "ParticleEffect",
// "AudioEffect" and "CompositeEffect".
void RegisterEffectTemplates(Engine::TemplateLibrary& library);

// The "ParticleEffect" builder: a ParticlePlayer on `root`, the particle system of "system" on `root` and
// the "children" objects (each with its own "system" and "children"). A game builder that adds its own
// components to a particle effect (an explosion that hears collisions) calls this first.
void BuildParticleEffect(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context);
void BuildAudioEffect(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context);
void BuildCompositeEffect(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context);

}  // namespace Corvane::Core::Effects
