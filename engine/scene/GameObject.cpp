/*
 * Runs component hooks as objects become active, inactive or destroyed. Attach, SetEnabled and
 * SetActive lead to Component::Refresh, which compares the wanted state with the _awoken and _live
 * flags and calls the hooks that are due. Destruction has two steps: MarkDestroyPending flags a
 * subtree, and TearDown later retires its components, after which Refresh does nothing.
 */
#include "engine/scene/GameObject.h"

#include <stdexcept>

#include "engine/scene/Scene.h"

namespace Engine {

Transform& Component::transform() const { return _gameObject->transform(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    if (_gameObject != nullptr) {
        Refresh();
    }
}

bool Component::isActiveAndEnabled() const { return _live; }

void Component::Refresh() {
    if (_destroyed || _gameObject == nullptr) {
        return;
    }
    const bool active = _gameObject->activeInHierarchy() && !_gameObject->_tornDown;
    if (active && !_awoken) {
        // Each flag is set before its hook, so a hook that leads back into Refresh does not run a
        // second time.
        _awoken = true;
        Awake();
    }
    // _enabled is read after Awake: a component that disables itself there gets no OnEnable.
    const bool shouldBeLive = active && _enabled;
    if (shouldBeLive && !_live) {
        _live = true;
        OnEnable();
    } else if (!shouldBeLive && _live) {
        _live = false;
        OnDisable();
    }
}

void Component::Retire() {
    if (_live) {
        _live = false;
        OnDisable();
    }
    if (_awoken && !_destroyed) {
        _destroyed = true;
        OnDestroy();
    }
    // Set even for a component that never woke, so that it cannot wake later.
    _destroyed = true;
}

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        throw std::out_of_range("layer " + std::to_string(layer) + " of \"" + _name + "\" is outside 0..31");
    }
    _layer = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &_transform; t != nullptr; t = t->parent()) {
        if (!t->gameObject()._activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    // Taken before the flag changes. Under an inactive parent the answer is false both before and
    // after, so no hooks run.
    const bool was = activeInHierarchy();
    _activeSelf = active;
    OnHierarchyActiveMaybeChanged(was);
}

void GameObject::OnHierarchyActiveMaybeChanged(bool wasActiveInHierarchy) {
    if (activeInHierarchy() != wasActiveInHierarchy) {
        RefreshSubtree();
    }
}

void GameObject::RefreshSubtree() {
    // Index loops: a hook may add components or children.
    for (size_t i = 0; i < _components.size(); ++i) {
        _components[i]->Refresh();
    }
    const auto& children = _transform.children();
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->gameObject().RefreshSubtree();
    }
}

// On an active object Awake and OnEnable run in here, before AddComponent returns. The owner is
// set first because Refresh ignores a component without one.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    c->Refresh();
}

CancellationToken GameObject::GetCancellationTokenOnDestroy() {
    if (!_destroyCts) {
        _destroyCts.emplace();
        // A token first asked for after the teardown comes back already cancelled.
        if (_tornDown) {
            _destroyCts->Cancel();
        }
    }
    return _destroyCts->Token();
}

void GameObject::MarkDestroyPending() {
    _destroyPending = true;
    for (Transform* child : _transform.children()) {
        child->gameObject().MarkDestroyPending();
    }
}

void GameObject::TearDown() {
    // An object destroyed on its own and again through its parent in one frame gets here twice;
    // the second call must do nothing.
    if (_tornDown) {
        return;
    }
    for (Transform* child : _transform.children()) {
        child->gameObject().TearDown();
    }
    // Set before the hooks run, so that a Refresh from one of them cannot bring a component to
    // life again.
    _tornDown = true;
    for (size_t i = 0; i < _components.size(); ++i) {
        _components[i]->Retire();
    }
    if (_destroyCts) {
        _destroyCts->Cancel();
    }
}

void GameObject::Destroy(GameObject& object) { object.scene().Destroy(object); }
void GameObject::Destroy(Component& component) { component.gameObject().scene().Destroy(component); }

}  // namespace Engine
