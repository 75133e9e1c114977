#include "engine/scene/Scene.h"

#include <algorithm>

namespace Engine {

Scene::Scene(PlayerLoop& loop, std::string name) : _loop(loop), _name(std::move(name)) {
    _systems.push_back(_loop.AddSystem(LoopPhase::Update, 0, [this] { RunUpdate(); }));
    _systems.push_back(_loop.AddSystem(LoopPhase::LateUpdate, 0, [this] { RunLateUpdate(); }));
    _systems.push_back(_loop.AddSystem(LoopPhase::Cleanup, 0, [this] { FlushDestroyed(); }));
    // Room for a busy frame's destroys from the start (the lists keep what they grow to).
    constexpr size_t DestroysPerFrame = 16;
    _pendingObjects.reserve(DestroysPerFrame);
    _flushObjects.reserve(DestroysPerFrame);
    _pendingComponents.reserve(DestroysPerFrame);
    _flushComponents.reserve(DestroysPerFrame);
}

Scene::~Scene() {
    // The callbacks capture this scene, so they must be gone before anything else is.
    for (auto id : _systems) {
        _loop.RemoveSystem(id);
    }
    _unloadCts.Cancel();
    // Hooks of every object run while all objects still exist; then they are freed together.
    for (size_t i = 0; i < _objects.size(); ++i) {
        if (_objects[i]->transform().parent() == nullptr) {
            _objects[i]->TearDown();
        }
    }
    _objects.clear();
}

GameObject& Scene::CreateGameObject(std::string name, Transform* parent, bool active) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    ref._activeSelf = active;
    _objects.push_back(std::move(object));
    if (parent != nullptr) {
        ref.transform().SetParent(parent, false);
        if (parent->gameObject().IsDestroyed()) {
            ref.MarkDestroyPending();
        }
    }
    return ref;
}

void Scene::Destroy(GameObject& object) {
    if (object.IsDestroyed()) {
        return;
    }
    object.MarkDestroyPending();
    // Destroying a child and then its parent queues both; the other way round queues only the
    // parent, as the child is marked by then.
    _pendingObjects.push_back(&object);
}

void Scene::Destroy(Component& component) {
    if (std::find(_pendingComponents.begin(), _pendingComponents.end(), &component) == _pendingComponents.end()) {
        _pendingComponents.push_back(&component);
    }
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (const auto& o : _objects) {
        if (o->transform().parent() == nullptr && o->name() == name && !o->IsDestroyed()) {
            return o.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    GetRootObjects(roots);
    return roots;
}

void Scene::GetRootObjects(std::vector<GameObject*>& roots) const {
    roots.clear();
    for (const auto& o : _objects) {
        if (o->transform().parent() == nullptr && !o->IsDestroyed()) {
            roots.push_back(o.get());
        }
    }
}

// Walks by index because a visit may add objects or components and make either vector reallocate.
// Nothing may be removed meanwhile, so a visit must not call FlushDestroyed.
template <class Visit>
void Scene::ForEachComponent(Visit visit) {
    // Objects and components added during the pass wait for the next frame.
    const size_t count = _objects.size();
    for (size_t i = 0; i < count; ++i) {
        GameObject& o = *_objects[i];
        const size_t n = o._components.size();
        for (size_t k = 0; k < n; ++k) {
            visit(*o._components[k]);
        }
    }
}

void Scene::RunUpdate() {
    ForEachComponent([](Component& c) {
        if (c._live && !c._started) {
            c._started = true;
            c.Start();
        }
    });
    // This second pass counts afresh and can meet a component that some Start has just added;
    // _started is still false there, so its Update waits a frame.
    ForEachComponent([](Component& c) {
        if (c._live && c._started) {
            c.Update();
        }
    });
}

void Scene::RunLateUpdate() {
    ForEachComponent([](Component& c) {
        if (c._live && c._started) {
            c.LateUpdate();
        }
    });
}

void Scene::FlushDestroyed() {
    if (_flushing) {
        return;  // the flush in progress takes what a hook destroyed
    }
    _flushing = true;
    struct Done {
        bool& flushing;
        ~Done() { flushing = false; }
    } done{_flushing};
    // Hooks may destroy more: loop until nothing is pending.
    while (!_pendingObjects.empty() || !_pendingComponents.empty()) {
        // Swapped with kept lists rather than moved out, so that both keep their room for the next frames.
        std::vector<Component*>& components = _flushComponents;
        components.swap(_pendingComponents);
        for (Component* c : components) {
            GameObject& o = c->gameObject();
            if (o.IsDestroyed()) {
                continue;  // goes with its object
            }
            c->Retire();
            std::erase_if(o._components, [c](const auto& p) { return p.get() == c; });
        }
        components.clear();
        std::vector<GameObject*>& objects = _flushObjects;
        objects.swap(_pendingObjects);
        for (GameObject* o : objects) {
            o->TearDown();
        }
        if (!objects.empty()) {
            std::erase_if(_objects, [](const auto& p) { return p->_tornDown; });
        }
        objects.clear();
    }
}

}  // namespace Engine
