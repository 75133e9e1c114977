#pragma once

#include <string>

#include "engine/scene/TemplateLibrary.h"

namespace Engine {

class Container;
class Scene;

// Copies templates into one scene with one container's services injected: what factories and pools are
// handed instead of the three pieces. Holds references only.
class Instantiator {
public:
    Instantiator(TemplateLibrary& library, Scene& scene, Container& container)
        : _library(library), _scene(scene), _container(container) {}

    GameObject& Instantiate(const std::string& templateName, Transform* parent = nullptr) const {
        return Engine::Instantiate(_library, templateName, _scene, _container, parent);
    }

    TemplateLibrary& library() const { return _library; }
    Scene& scene() const { return _scene; }
    Container& container() const { return _container; }

private:
    TemplateLibrary& _library;
    Scene& _scene;
    Container& _container;
};

}  // namespace Engine
