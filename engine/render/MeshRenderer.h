#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace Engine {

class Material;


// Draws a mesh with a material at its object's transform. Neither is owned. While enabled on an active
// object it is in the registry the render pipeline draws from; cameras whose culling mask leaves out the
// object's layer do not draw it.
//
// Per renderer: a colour (sent as "_Color", over the material's) and blend-shape weights (0..100, one
// per shape of the mesh). A renderer with weights set draws a CPU-blended copy of its mesh, refreshed
// when the weights or the mesh change.
class MeshRenderer : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    Mesh* mesh() const { return _mesh; }
    void SetMesh(Mesh* mesh);
    Material* material() const { return _material; }
    void SetMaterial(Material* material) { _material = material; }

    // Until set, the material's own "_Color" shows.
    bool hasColor() const { return _hasColor; }
    Color color() const;
    void SetColor(const Color& color);
    void ClearColor();
    // What this renderer sends over its material's values ("_Color" and anything set here).
    MaterialPropertyBlock& propertyBlock() { return _properties; }
    const MaterialPropertyBlock& propertyBlock() const { return _properties; }

    // Weight of blend shape `index` of the mesh, clamped to 0..100. An index the mesh does not have is
    // refused with a warning.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;

    // Kept out of the character shadows the game draws under objects.
    bool shadowless() const { return _shadowless; }
    void SetShadowless(bool shadowless) { _shadowless = shadowless; }

    // Which rendering layers it is on (bits), for features that filter on them; every bit by default.
    uint32_t renderingLayerMask() const { return _renderingLayerMask; }
    void SetRenderingLayerMask(uint32_t mask) { _renderingLayerMask = mask; }

    // The mesh as drawn: the blended copy when a weight is set, else mesh() (null without a mesh).
    const Mesh* drawnMesh();
    // For a mesh with blend shapes: makes the blended copy, the buffers its blends are made in and the
    // room for every weight now (while loading), so that the first weights set in play allocate nothing.
    // Returns the copy (what drawnMesh gives once a weight is set); null for a mesh without shapes.
    const Mesh* PrepareBlending();

    // Renderers enabled on active objects, in the order they were enabled.
    static const std::vector<MeshRenderer*>& enabledRenderers();
    // At least as many as exist: lists of the renderers drawn (a camera's draw lists) made this big once
    // never grow while drawing.
    static size_t rendererRoom();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Makes the blended copy anew when there is none or the mesh has changed since; true when it did.
    bool RefreshBlendedCopy();
    bool AnyWeight() const;

    Mesh* _mesh = nullptr;
    Material* _material = nullptr;
    MaterialPropertyBlock _properties;
    bool _hasColor = false;
    bool _shadowless = false;
    uint32_t _renderingLayerMask = 0xFFFFFFFFu;
    std::vector<float> _weights;
    std::unique_ptr<Mesh> _blended;
    Mesh::Deformed _deformed;  // the buffers the next blend is made in
    uint64_t _blendedFrom = 0;  // version of the mesh the copy was made from
    bool _blendedDirty = true;
};

}  // namespace Engine
