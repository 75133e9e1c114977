#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/detail/GpuMesh.h"
#include "engine/scene/GameObject.h"

namespace Engine {

namespace {
std::vector<MeshRenderer*> g_renderers;
// The renderers that exist: the list of enabled ones has room for all of them, made as each is built.
size_t g_alive = 0;
}  // namespace

MeshRenderer::MeshRenderer() {
    ++g_alive;
    if (g_renderers.capacity() < g_alive) {
        g_renderers.reserve(std::max<size_t>(16, 2 * g_renderers.capacity()));
    }
}

MeshRenderer::~MeshRenderer() {
    --g_alive;
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() {
    return g_renderers;
}

size_t MeshRenderer::rendererRoom() { return g_renderers.capacity(); }

void MeshRenderer::OnEnable() {
    g_renderers.push_back(this);
}

void MeshRenderer::OnDisable() {
    std::erase(g_renderers, this);
}

void MeshRenderer::SetMesh(Mesh* mesh) {
    if (mesh == _mesh) {
        return;
    }
    _mesh = mesh;
    if (mesh != nullptr) {
        detail::GpuMesh::Prepare(*mesh);
    }
    _weights.clear();  // weights belong to the shapes of one mesh
    _blended.reset();
    _blendedDirty = true;
}

Color MeshRenderer::color() const {
    return _properties.GetColor(Material::ColorId());
}

void MeshRenderer::SetColor(const Color& color) {
    _properties.SetColor(Material::ColorId(), color);
    _hasColor = true;
}

void MeshRenderer::ClearColor() {
    _properties.Remove(Material::ColorId());
    _hasColor = false;
}

void MeshRenderer::SetBlendShapeWeight(int index, float weight) {
    const int shapes = _mesh != nullptr ? static_cast<int>(_mesh->blendShapes().size()) : 0;
    if (index < 0 || index >= shapes) {
        Log::Warning("MeshRenderer on '" + gameObject().name() + "': mesh '" +
                     (_mesh != nullptr ? _mesh->name() : std::string("(none)")) + "' has no blend shape " +
                     std::to_string(index));
        return;
    }
    // Clamping comes before the comparison below: 150 after 100 is no change and causes no new
    // blend.
    weight = std::clamp(weight, 0.0f, 100.0f);
    // The list grows only as far as the highest index set: index 2 on an empty list gives {0, 0,
    // weight}. Indices past its end read as 0.
    if (static_cast<size_t>(index) >= _weights.size()) {
        _weights.resize(static_cast<size_t>(index) + 1, 0.0f);
    }
    if (_weights[static_cast<size_t>(index)] != weight) {
        _weights[static_cast<size_t>(index)] = weight;
        _blendedDirty = true;
    }
}

float MeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _weights.size()) {
        return 0.0f;
    }
    return _weights[static_cast<size_t>(index)];
}

bool MeshRenderer::AnyWeight() const {
    return std::any_of(_weights.begin(), _weights.end(), [](float w) { return w != 0.0f; });
}

bool MeshRenderer::RefreshBlendedCopy() {
    if (_blended && _blendedFrom == _mesh->version()) {
        return false;
    }
    if (_blended) {
        *_blended = *_mesh;  // into the storage it has
    } else {
        _blended = std::make_unique<Mesh>(*_mesh);
    }
    _blended->ClearBlendShapes();
    _blendedFrom = _mesh->version();
    return true;
}

const Mesh* MeshRenderer::PrepareBlending() {
    if (_mesh == nullptr || _mesh->blendShapes().empty()) {
        return nullptr;
    }
    _weights.reserve(_mesh->blendShapes().size());
    RefreshBlendedCopy();
    _mesh->ApplyBlendShapes({}, _deformed);  // sizes the buffers; the next blend is made afresh
    _blendedDirty = true;
    return _blended.get();
}

const Mesh* MeshRenderer::drawnMesh() {
    if (_mesh == nullptr || !AnyWeight()) {
        return _mesh;
    }
    // Shapes may have been removed from the mesh since the weights were set.
    if (_weights.size() > _mesh->blendShapes().size()) {
        _weights.resize(_mesh->blendShapes().size());
        _blendedDirty = true;
        if (!AnyWeight()) {
            return _mesh;
        }
    }
    if (RefreshBlendedCopy()) {
        _blendedDirty = true;
    }
    if (_blendedDirty) {
        // Two buffers trade places with the copy's: a shape animated every frame allocates nothing.
        _mesh->ApplyBlendShapes(_weights, _deformed);
        _blended->SwapPositions(_deformed.positions);  // same count: uv, colours and indices stay
        if (!_mesh->normals().empty()) {
            _blended->SwapNormals(_deformed.normals);
        }
        _blendedDirty = false;
    }
    return _blended.get();
}

}  // namespace Engine
