#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"

namespace Engine {

// Owns its GameObjects and runs their components in the frame loop's Update and LateUpdate phases.
// Destroy takes effect in the Cleanup phase, at the end of the frame.
class Scene {
public:
    explicit Scene(PlayerLoop& loop, std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }

    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr, bool active = true);
    // Deferred to the end of the frame; the object and its children go together.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    // Cancelled when the scene unloads (before its objects are torn down).
    CancellationToken GetCancellationTokenOnUnload() const { return _unloadCts.Token(); }

    GameObject* FindRoot(std::string_view name) const;
    std::vector<GameObject*> RootObjects() const;
    // The same into `roots` (cleared first): a caller that keeps the vector allocates nothing once warm.
    void GetRootObjects(std::vector<GameObject*>& roots) const;
    size_t ObjectCount() const { return _objects.size(); }

    // Runs the end-of-frame removal now (the loop does this itself; tests may call it).
    void FlushDestroyed();

private:
    void RunUpdate();
    void RunLateUpdate();
    template <class Visit>
    void ForEachComponent(Visit visit);

    PlayerLoop& _loop;
    std::string _name;
    CancellationTokenSource _unloadCts;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<GameObject*> _pendingObjects;
    std::vector<Component*> _pendingComponents;
    std::vector<GameObject*> _flushObjects;  // what the flush in progress destroys
    std::vector<Component*> _flushComponents;
    bool _flushing = false;
    std::vector<PlayerLoop::SystemId> _systems;
};

}  // namespace Engine
