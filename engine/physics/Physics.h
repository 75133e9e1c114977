#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include "engine/math/Ray.h"
#include "engine/physics/RaycastHit.h"

namespace Engine {

class Collider;

// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal,  // as Physics::queriesHitTriggers() says
    Ignore,
    Collide,
};

// Scene queries over every live collider (enabled, on an active object). Main thread only.
class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The nearest collider along `ray` within `maxDistance` whose object's layer bit is set in
    // `layerMask`. Ties go to the collider that became live first.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Whether queries that leave it to the global setting see triggers. On by default.
    static bool queriesHitTriggers() { return s_queriesHitTriggers; }
    static void SetQueriesHitTriggers(bool hit) { s_queriesHitTriggers = hit; }

    static size_t ColliderCount();
    // How many colliders may be live before the live list needs more room (at least every one built).
    static size_t ColliderRoom();
    // Every live collider, in the order they became live (particle collisions read them each frame).
    static std::span<Collider* const> LiveColliders();

private:
    friend class Collider;
    // Every collider built counts: the live list keeps room for all that exist, so that one becoming live
    // in play allocates nothing.
    static void ColliderBuilt();
    static void ColliderGone();
    static void Register(Collider& collider);
    static void Unregister(Collider& collider);

    static inline bool s_queriesHitTriggers = true;
};

}  // namespace Engine
