/*
 * Keeps the enabled walkable rectangles in one shared list that Find scans with Contains, while
 * bounds and height are read from the transform at each query, so a moved object takes its surface
 * along.
 */
#include "engine/nav/NavMeshSurface.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "engine/scene/Transform.h"

namespace Engine {

namespace {
std::vector<NavMeshSurface*> g_surfaces;  // enable order
}

NavMeshSurface::~NavMeshSurface() {
    // Leaves no dangling pointer in the list; does nothing if OnDisable already removed it.
    std::erase(g_surfaces, this);
}

void NavMeshSurface::OnEnable() {
    g_surfaces.push_back(this);
}

void NavMeshSurface::OnDisable() {
    std::erase(g_surfaces, this);
}

bool NavMeshSurface::Contains(glm::vec3 p) const {
    const glm::vec3 centre = transform().position();
    // A negative size counts as positive: centre.x 2 with size.x -10 spans -3 to 7. half.y runs
    // along z.
    const glm::vec2 half = glm::abs(size) * 0.5f;
    // The same bounds as ClosestPoint, so that a clamped point always counts as inside.
    return p.x >= centre.x - half.x && p.x <= centre.x + half.x && p.z >= centre.z - half.y &&
           p.z <= centre.z + half.y && std::fabs(p.y - centre.y) <= verticalTolerance;
}

glm::vec3 NavMeshSurface::ClosestPoint(glm::vec3 p) const {
    const glm::vec3 centre = transform().position();
    // Without abs, a negative size would give std::clamp reversed bounds, which is undefined.
    const glm::vec2 half = glm::abs(size) * 0.5f;
    return {std::clamp(p.x, centre.x - half.x, centre.x + half.x), centre.y,
            std::clamp(p.z, centre.z - half.y, centre.z + half.y)};
}

float NavMeshSurface::Height() const {
    return transform().position().y;
}

NavMeshSurface* NavMeshSurface::Active() {
    return g_surfaces.empty() ? nullptr : g_surfaces.front();
}

NavMeshSurface* NavMeshSurface::Find(glm::vec3 p) {
    // Where surfaces overlap, the earliest enabled wins; re-enabling one moves it to the back.
    for (NavMeshSurface* surface : g_surfaces) {
        if (surface->Contains(p)) {
            return surface;
        }
    }
    return nullptr;
}

const std::vector<NavMeshSurface*>& NavMeshSurface::enabledSurfaces() {
    return g_surfaces;
}

}  // namespace Engine
