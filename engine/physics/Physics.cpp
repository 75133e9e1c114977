/*
 * Keeps one process-wide list of live colliders and answers raycasts by testing them in turn.
 * Building and destroying a collider only moves a count that sizes the list's storage; registering
 * and unregistering change what the list holds. A raycast walks it in order and shortens its reach
 * with every nearer hit.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"

namespace Engine {

namespace {
// Live colliders in the order they became live. A flat list is plenty for the handful a level has.
std::vector<Collider*>& Colliders() {
    static std::vector<Collider*> colliders;
    return colliders;
}

size_t g_colliders = 0;  // that exist, live or not

bool InMask(int layer, int layerMask) {
    // The unsigned cast keeps the sign bit of masks such as ~0 out of the shift; `layer` must be 0
    // to 31. With DefaultRaycastLayers, layer 2 gives 0 and layer 3 gives 1.
    return ((static_cast<uint32_t>(layerMask) >> layer) & 1u) != 0;
}
}  // namespace

void Physics::ColliderBuilt() {
    ++g_colliders;
    auto& all = Colliders();
    if (all.capacity() < g_colliders) {
        // The count rises by one per call, so doubling is enough: the 17th collider takes a
        // capacity of 16 to at least 32.
        all.reserve(std::max<size_t>(16, 2 * all.capacity()));
    }
}

void Physics::ColliderGone() {
    --g_colliders;
}

void Physics::Register(Collider& collider) {
    auto& all = Colliders();
    if (std::find(all.begin(), all.end(), &collider) == all.end()) {
        all.push_back(&collider);
    }
}

void Physics::Unregister(Collider& collider) {
    // Keeps the order of the rest, which the tie rule of Raycast rests on; an absent collider
    // changes nothing.
    std::erase(Colliders(), &collider);
}

size_t Physics::ColliderRoom() {
    return Colliders().capacity();
}

size_t Physics::ColliderCount() {
    return Colliders().size();
}

std::span<Collider* const> Physics::LiveColliders() {
    return Colliders();
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    const bool seeTriggers = triggers == QueryTriggerInteraction::Collide ||
                             (triggers == QueryTriggerInteraction::UseGlobal && s_queriesHitTriggers);
    bool found = false;
    float nearest = maxDistance;
    for (Collider* collider : Colliders()) {
        if ((collider->isTrigger() && !seeTriggers) || !InMask(collider->gameObject().layer(), layerMask)) {
            continue;
        }
        RaycastHit candidate;
        // `!found` admits a first hit exactly at `maxDistance`; after that only a strictly nearer
        // one wins, so of two hits at 4 the earlier collider stays.
        if (collider->Raycast(ray, nearest, candidate) && (!found || candidate.distance < nearest)) {
            hit = candidate;
            nearest = candidate.distance;
            found = true;
        }
    }
    return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return Raycast(ray, ignored, maxDistance, layerMask, triggers);
}

}  // namespace Engine
