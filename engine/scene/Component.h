#pragma once

namespace Engine {

class Container;
class GameObject;
class Transform;

// Behaviour attached to a GameObject. The scene calls the lifecycle hooks:
// Awake (first time the object is active), OnEnable, Start (before its first Update), Update,
// LateUpdate, OnDisable, OnDestroy (at the end of the frame of Destroy, if Awake ran).
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Called by Instantiate before the object is activated: a component with dependencies resolves them
    // here, typically through InjectInto(container, *this, &MyComponent::Construct).
    virtual void Inject(Container&) {}

    // A particle of a ParticleSystem on this object (with collision messages on) touched a collider on
    // `other`. Sent after the frame's particle step, at most once per system and collider each frame.
    virtual void OnParticleCollision(GameObject& other) { (void)other; }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Scene;
    // Brings the hooks in line with whether the component should now be live.
    void Refresh();
    // Its end: OnDisable if it was live, OnDestroy if it ever woke; no hook runs after this.
    void Retire();

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _live = false;  // OnEnable ran and OnDisable has not
    bool _started = false;
    bool _destroyed = false;
};

}  // namespace Engine
