#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"

namespace Engine {

// Procedural shapes for characters, props and tests. Every shape is centred on the origin, wound
// clockwise from outside (see Mesh.h), with unit normals: smooth where the surface is smooth, split
// vertices with flat normals at hard edges. UVs run 0..1 with v up; seen from outside, u grows to the
// right. Counts below are what the shapes produce; bad arguments throw std::invalid_argument.
class MeshFactory {
public:
    // 24 vertices, 12 triangles; each face maps the whole texture.
    static Mesh Box(const glm::vec3& size);

    // UV sphere: `segments` around Y (>= 3), `rings` bands from pole to pole (>= 2).
    // 2 * segments * (rings - 1) triangles (one triangle per segment at each pole). u wraps around Y with
    // the seam at +Z (the back), v runs from the bottom pole (0) to the top (1).
    static Mesh Sphere(float radius, int segments, int rings);

    // Capsule along Y. `height` is tip to tip, caps included, and never less than the diameter (a
    // shorter one is raised to it). `rings` bands per hemisphere (>= 1). 4 * segments * rings triangles,
    // or 2 * segments fewer when the height equals the diameter (no straight band). v follows the
    // profile's arc length, so the texture is not stretched on the caps.
    static Mesh Capsule(float radius, float height, int segments, int rings);

    // Cylinder along Y with flat caps: 4 * segments triangles (two per side segment, one per cap segment).
    static Mesh Cylinder(float radius, float height, int segments);

    // A quad in the XY plane facing -Z: seen by a camera looking along +Z. 2 triangles.
    static Mesh Quad(float width, float height);
    // A quad in the XZ plane facing +Y (the ground); u along +X, v along +Z. 2 triangles.
    static Mesh GroundQuad(float width, float depth);

    // A box whose edges and corners are rounded with `radius` (limited to half the smallest side) and
    // `segments` steps per quarter circle (>= 1). Flat faces stay single quads. With every side longer
    // than 2 * radius: 12 * (2 * segments + 1)^2 triangles. Radius 0 gives Box(size).
    static Mesh RoundedBox(const glm::vec3& size, float radius, int segments);

    // Adds a blend shape that squashes the mesh onto its base (the bottom of its bounds): at weight 100 the
    // height shrinks by `amount` (0..1, below 1) and the sides bulge outwards around the vertical axis
    // through the bounds' centre, most at mid-height, roughly keeping the volume. Normal deltas follow
    // the deformation exactly. Returns the shape's index.
    static int AddSquashBlendShape(Mesh& mesh, const std::string& name, float amount);
};

}  // namespace Engine
