#pragma once

namespace Engine {
class Container;
class Scene;
class TemplateLibrary;
}  // namespace Engine

namespace Corvane::Core::Effects {

class Effects;

// Binds the effects library into a container: the registry (the Effects component of a fresh copy of the
// "Effects" template, at the origin) and one EffectManager, made at once so the static effects are copied
// up front; every other effect's template is built once on trial, so broken data stops the start-up. The
// container owns the manager; the scene owns the registry's object.
class EffectInstaller {
public:
    static Effects& Install(Engine::Container& container, Engine::TemplateLibrary& templates, Engine::Scene& scene);
};

}  // namespace Corvane::Core::Effects
