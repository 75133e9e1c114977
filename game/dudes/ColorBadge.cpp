/*
 * Builds a curved badge mesh and keeps that badge shown or hidden by a stored setting and turned
 * toward a fixed world direction. Patch stands apart from the per-object state: it only makes
 * geometry centred on -z, the axis that Refresh then aims. Inject supplies the store Refresh
 * reads, so a refresh before it hides the badge.
 */
#include "game/dudes/ColorBadge.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/paintings/ColorSymbols.h"

namespace CoreMechanic::Dudes {

Engine::Mesh ColorBadge::Patch(float radius, float size, int segments) {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    // One more point than cells per side, so `segments` must be at least 1: 4 segments give 25
    // points and 32 triangles.
    const int n = segments + 1;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const glm::vec2 t(static_cast<float>(i) / static_cast<float>(segments),
                              static_cast<float>(j) / static_cast<float>(segments));
            // A flat square held against the sphere, each point pushed out onto it along its ray.
            const glm::vec3 direction = glm::normalize(glm::vec3((t - 0.5f) * size, -radius));
            positions.push_back(direction * radius);
            // The sphere is centred on the origin, so the unit ray is also its normal.
            normals.push_back(direction);
            uv.push_back(t);
        }
    }
    std::vector<uint32_t> indices;
    for (int j = 0; j < segments; ++j) {
        for (int i = 0; i < segments; ++i) {
            // With 4 segments, cell i = 1, j = 2 has a = 11 and c = 16, giving triangles 11, 12,
            // 16 and 12, 17, 16.
            const auto a = static_cast<uint32_t>(j * n + i);
            const auto c = a + static_cast<uint32_t>(n);
            for (uint32_t index : {a, a + 1, c, a + 1, c + 1, c}) {
                indices.push_back(index);
            }
        }
    }
    Engine::Mesh mesh("ColorBadge");
    mesh.SetPositions(std::move(positions));
    mesh.SetNormals(std::move(normals));
    mesh.SetUV(std::move(uv));
    mesh.SetIndices(std::move(indices));
    return mesh;
}

void ColorBadge::Inject(Engine::Container& container) { _prefs = container.TryResolve<Engine::PlayerPrefs>(); }

void ColorBadge::Refresh() {
    if (badge == nullptr) {
        return;
    }
    const bool shown = _prefs != nullptr && Paintings::ColorSymbols::Enabled(*_prefs);
    if (badge->enabled() != shown) {
        badge->SetEnabled(shown);
    }
    if (!shown) {
        return;
    }
    // `towards` in the head's frame, flattened onto its equator.
    Engine::Transform& transform = badge->transform();
    const Engine::Transform* head = transform.parent();
    // The rotation set below is relative to the parent, so the direction must be too; without a
    // parent, world space serves.
    glm::vec3 local = head != nullptr ? glm::inverse(head->rotation()) * towards : towards;
    local.y = 0.0f;
    // Written as a negation so that a NaN direction also returns here.
    if (!(local.x * local.x + local.z * local.z > 1e-12f)) {
        return;  // looking straight down: keep the last turn
    }
    // The mesh faces its -z: tilted up by the elevation, then turned so that -z leans along `local`.
    const glm::quat turn = glm::angleAxis(std::atan2(-local.x, -local.z), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat tilt = glm::angleAxis(glm::radians(elevation), glm::vec3(1.0f, 0.0f, 0.0f));
    // The right-hand factor applies first: tilting after the turn would lean the badge about the
    // wrong axis.
    transform.SetLocalRotation(turn * tilt);
}

}  // namespace CoreMechanic::Dudes
