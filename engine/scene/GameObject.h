#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Engine {

class Scene;

// A named object in a scene, with a transform, a layer (0..31), an active flag and components.
// Made and owned by its Scene.
class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int layer() const { return _layer; }
    void SetLayer(int layer);  // 0..31
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene& scene() const { return *_scene; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // First component of that type (or derived from it / implementing that interface), or null.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->_destroyed) {
                return t;
            }
        }
        return nullptr;
    }
    // Searches this object, then its children depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy()) {
            if (T* t = GetComponent<T>()) {
                return t;
            }
        }
        for (Transform* child : _transform.children()) {
            if (T* t = child->gameObject().template GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (includeInactive || activeInHierarchy()) {
            for (const auto& c : _components) {
                if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->_destroyed) {
                    out.push_back(t);
                }
            }
        }
        for (Transform* child : _transform.children()) {
            child->gameObject().GetComponentsInChildren(out, includeInactive);
        }
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Cancelled when the object is destroyed (at the end of the frame of Destroy, or when its scene goes).
    CancellationToken GetCancellationTokenOnDestroy();
    // Destroy was called on it or on an ancestor; it goes at the end of the frame.
    bool IsDestroyed() const { return _destroyPending; }

    // Destroys the object and its children at the end of the frame.
    static void Destroy(GameObject& object);
    static void Destroy(Component& component);

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    // After activation or reparenting: start or stop the components of this subtree as needed.
    void OnHierarchyActiveMaybeChanged(bool wasActiveInHierarchy);
    void RefreshSubtree();
    void MarkDestroyPending();
    // Runs OnDisable/OnDestroy of every component and cancels the destroy token (the scene then frees it).
    void TearDown();

    Scene* _scene;
    std::string _name;
    int _layer = 0;
    bool _activeSelf = true;
    bool _destroyPending = false;
    bool _tornDown = false;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    std::optional<CancellationTokenSource> _destroyCts;  // made on first ask: most objects never ask
};

}  // namespace Engine
