#pragma once

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/IPool.h"
#include "foundation/RingQueue.h"

namespace Tools {

// A first-in first-out pool of copies of an object template whose root carries a T. The copies live,
// inactive while idle, under one parent object named after the pool; the scene owns them.
template <typename T>
class ScenePool : public IPool<T> {
public:
    ScenePool(Engine::Scene& scene, Engine::TemplateLibrary& templates, std::string original, std::string poolName)
        : _scene(scene),
          _templates(templates),
          _original(std::move(original)),
          _poolTransform(&scene.CreateGameObject(std::move(poolName)).transform()) {}
    ~ScenePool() override = default;
    ScenePool(const ScenePool&) = delete;
    ScenePool& operator=(const ScenePool&) = delete;

    const std::string& Original() const { return _original; }
    Engine::Transform& PoolTransform() const { return *_poolTransform; }

    T* Get() override {
        if (_idle.empty()) {
            Add(1);
        }
        T* item = _idle.front();
        _idle.pop_front();
        item->gameObject().SetActive(true);
        return item;
    }

    // An item already waiting in the pool is not queued twice.
    void Return(T* item) override {
        if (item == nullptr || _idle.contains(item)) {
            return;
        }
        item->gameObject().SetActive(false);
        _idle.push_back(item);
    }

    // Makes `count` inactive copies and queues them.
    virtual void Add(int count) {
        for (int i = 0; i < count; ++i) {
            Engine::GameObject& copy = _templates.Build(_original, _scene, _poolTransform);
            Enqueue(copy);
        }
    }

    size_t IdleCount() const { return _idle.size(); }

protected:
    Engine::Scene& scene() const { return _scene; }
    Engine::TemplateLibrary& templates() const { return _templates; }

    // Deactivates a fresh copy and queues its T; a template without a T is a broken asset.
    void Enqueue(Engine::GameObject& copy) {
        T* item = copy.GetComponent<T>();
        if (item == nullptr) {
            _scene.Destroy(copy);
            throw Engine::TemplateError(_templates.FileOf(_original).string() + ": template \"" + _original +
                                        "\" has no " + Engine::DemangledTypeName(typeid(T)) + " on its root");
        }
        copy.SetActive(false);
        ReserveFirstUse(copy);
        // Every copy may wait at once: room for all of them now, so returns in play allocate nothing.
        _idle.reserve(++_made);
        _idle.push_back(item);
    }

    // A copy is first woken in play: its animators and particle systems make their room now.
    static void ReserveFirstUse(Engine::GameObject& copy) {
        ReserveTree(copy);
        Engine::ParticleSystem::ReserveCollisionTargets();  // the copy's colliders may be hit
    }
    static void ReserveTree(Engine::GameObject& object) {
        for (const auto& component : object.components()) {
            if (auto* animator = dynamic_cast<Engine::Animator*>(component.get())) {
                animator->Reserve();
            } else if (auto* system = dynamic_cast<Engine::ParticleSystem*>(component.get())) {
                system->Reserve();
            }
        }
        for (Engine::Transform* child : object.transform().children()) {
            ReserveTree(child->gameObject());
        }
    }

private:
    Engine::Scene& _scene;
    Engine::TemplateLibrary& _templates;
    std::string _original;
    Engine::Transform* _poolTransform;
    RingQueue<T*> _idle;
    size_t _made = 0;
};

}  // namespace Tools
