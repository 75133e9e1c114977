/*
 * Carries out what render passes ask for: temporary targets, target switches, clears and, above
 * all, drawing filtered mesh renderers. DrawRenderers collects candidates, sorts them by depth,
 * groups them into batches and lays the batches out in _order; DrawBatches then issues one
 * instanced draw per pass for a batch of two or more, and plain draws for the rest. Temporaries
 * are held per name id, published as global shader textures, and returned to the pool by
 * ReleaseTemporaryRT or, at the latest, when the context is destroyed. The working lists can be
 * lent by the owner so that their capacity survives from one context to the next.
 */
#include "engine/render/RendererFeature.h"

#include <algorithm>
#include <array>

#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/detail/GpuMesh.h"
#include "engine/render/detail/GpuProgram.h"
#include "engine/scene/GameObject.h"

namespace Engine {

namespace {

// Indexed by the value of RenderPassEvent in both directions, so the order here must follow the
// enum's.
constexpr std::array<std::string_view, 8> EventNames = {
    "BeforeRenderingPrepasses",      "AfterRenderingPrepasses",
    "BeforeRenderingOpaques",        "AfterRenderingOpaques",
    "BeforeRenderingTransparents",   "AfterRenderingTransparents",
    "BeforeRenderingPostProcessing", "AfterRendering",
};

constexpr std::string_view DepthOnlyTag = "DepthOnly";

// Whether the pass is one DrawRenderers draws for these tags (none: the forward passes).
bool PassWanted(const ShaderPass& pass, const std::vector<std::string>& tags) {
    // Without tags every pass but the depth-only ones is drawn; with tags, one match is enough, so
    // depth-only passes are drawn only when asked for by a tag they carry.
    if (tags.empty()) {
        return !pass.HasTag(DepthOnlyTag);
    }
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return pass.HasTag(t); });
}

bool AnyPassWanted(const Shader& shader, const std::vector<std::string>& tags) {
    for (int p = 0; p < shader.passCount(); ++p) {
        if (PassWanted(shader.pass(p), tags)) {
            return true;
        }
    }
    return false;
}

bool TakesInstances(const Material& material, int pass) {
    return material.shader().pass(pass).program().instanced();
}

// Whether renderers with these materials may share a draw: the same values but for the colour, which
// each instance carries.
bool Alike(const Material& a, const Material& b) {
    return &a == &b || (&a.shader() == &b.shader() &&
                        a.properties().SameValuesExcept(b.properties(), Material::ColorId()));
}

// Calls draw(pass) for every pass of `material` that DrawRenderers draws with these settings.
template <class Draw>
void ForEachDrawnPass(const Material& material, const DrawingSettings& drawing, Draw&& draw) {
    // An override with an index of 0 or more draws just that pass, without a range check here; an
    // override with a negative index draws all its passes, whatever their tags. Callers pass the
    // override itself as `material` when there is one.
    if (drawing.overrideMaterial != nullptr && drawing.overrideMaterialPassIndex >= 0) {
        draw(drawing.overrideMaterialPassIndex);
        return;
    }
    for (int p = 0; p < material.passCount(); ++p) {
        if (drawing.overrideMaterial != nullptr ||
            PassWanted(material.shader().pass(p), drawing.shaderTags)) {
            draw(p);
        }
    }
}

// Runs parallel to _order: slot i describes the renderer that _order[i] refers to.
std::vector<detail::InstanceData> g_instances;  // reused by DrawRenderers

}  // namespace

std::string_view ToString(RenderPassEvent event) {
    // A negative value turns into a huge size_t, so the one comparison catches both ends of the
    // range.
    auto i = static_cast<size_t>(event);
    return i < EventNames.size() ? EventNames[i] : std::string_view("?");
}

bool TryParseRenderPassEvent(std::string_view name, RenderPassEvent& event) {
    // Needs an exact, case-sensitive match; `event` is left untouched when there is none.
    for (size_t i = 0; i < EventNames.size(); ++i) {
        if (EventNames[i] == name) {
            event = static_cast<RenderPassEvent>(i);
            return true;
        }
    }
    return false;
}

int RenderQueue::Of(const Material& material) {
    const Shader& shader = material.shader();
    // One blended or "Transparent" forward pass makes the whole material transparent. Depth-only
    // passes have no say, as they are not part of the forward drawing.
    for (int p = 0; p < shader.passCount(); ++p) {
        const ShaderPass& pass = shader.pass(p);
        if (!pass.HasTag(DepthOnlyTag) && (pass.state().blend || pass.HasTag("Transparent"))) {
            return Transparent;
        }
    }
    return Geometry;
}

RenderTargetHandle RenderTargetHandle::Named(std::string_view name) {
    return {Shader::PropertyToID(name), std::string(name)};
}

// ---- RenderContext

RenderContext::RenderContext(Camera& camera, RenderTexture& colorTarget)
    : _camera(&camera), _colorTarget(&colorTarget), _cameraData(CameraData::From(camera)) {}

RenderContext::~RenderContext() {
    // Must come before the buffers go back: it walks _held and leaves it empty, which is why _held
    // is not cleared below with the others.
    ReleaseAll();
    if (_lent != nullptr) {
        _queue.clear();
        _candidates.clear();
        _batches.clear();
        _order.clear();
        // Gives the emptied lists back with the capacity they have grown to, so the next borrower
        // need not allocate again.
        SwapBuffers(*_lent);
    }
}

void RenderContext::SwapBuffers(Buffers& buffers) {
    _queue.swap(buffers.queue);
    _held.swap(buffers.held);
    _candidates.swap(buffers.candidates);
    _batches.swap(buffers.batches);
    _order.swap(buffers.order);
}

void RenderContext::EnqueuePass(RenderPass& pass) {
    // Only the address is kept, so the pass must outlive its stay in the queue.
    _queue.push_back(&pass);
}

RenderTexture* RenderContext::GetTemporaryRT(int nameId, RenderTextureDescriptor desc, FilterMode filter) {
    // Releasing first keeps at most one texture per id in _held, and lets the pool hand the same
    // texture straight back when the descriptor has not changed.
    ReleaseTemporaryRT(nameId);
    // Set before the lookup because the pool matches on the filter mode as well.
    desc.filterMode = filter;
    RenderTexture* texture = RenderTexture::GetTemporary(desc);
    if (const std::string& name = Shader::PropertyName(nameId); texture->name() != name) {
        texture->SetName(name);  // pooled textures come back with the same name mostly: no copy then
    }
    Shader::SetGlobalTexture(nameId, texture);
    _held.push_back({nameId, texture});
    return texture;
}

RenderTexture* RenderContext::TemporaryRT(int nameId) const {
    for (const Held& h : _held) {
        if (h.nameId == nameId) {
            return h.texture;
        }
    }
    return nullptr;
}

void RenderContext::ReleaseTemporaryRT(int nameId) {
    auto it = std::find_if(_held.begin(), _held.end(), [&](const Held& h) { return h.nameId == nameId; });
    if (it == _held.end()) {
        return;
    }
    // A texture about to return to the pool must not stay bound as the target, or later draws
    // would land in whatever its next holder keeps there.
    if (Graphics::activeRenderTarget() == it->texture) {
        Graphics::SetRenderTarget(_colorTarget);
    }
    // Nothing may sample a pooled texture that another pass can take next.
    Shader::SetGlobalTexture(nameId, nullptr);
    RenderTexture::ReleaseTemporary(it->texture);
    _held.erase(it);
}

void RenderContext::ReleaseAll() {
    // Ends because each id occurs once in _held, so every round erases exactly the last entry.
    while (!_held.empty()) {
        Log::Warning("RenderContext: temporary '" + Shader::PropertyName(_held.back().nameId) +
                     "' was still held at the end of the camera's frame; released");
        ReleaseTemporaryRT(_held.back().nameId);
    }
}

void RenderContext::SetRenderTarget(RenderTexture* target) {
    // Null means the camera's colour target here, not the screen.
    Graphics::SetRenderTarget(target != nullptr ? target : _colorTarget);
}

void RenderContext::ClearRenderTarget(ClearFlag flags, const Color& color) {
    switch (flags) {
        case ClearFlag::None:
            break;
        case ClearFlag::Color:
            Graphics::ClearColor(color);
            break;
        case ClearFlag::Depth:
            Graphics::ClearDepth();
            break;
        case ClearFlag::All:
            Graphics::Clear(color);
            break;
    }
}

// Returns how many renderers passed the filters, not how many draws were issued; ten renderers
// sharing one batch still count as ten.
int RenderContext::DrawRenderers(const FilteringSettings& filtering, const DrawingSettings& drawing) {
    _candidates.clear();
    // Room for every renderer that exists, made in the draw after renderers were built (not renderer by
    // renderer as more of them show at once).
    const size_t room = MeshRenderer::rendererRoom();
    _candidates.reserve(room);
    _batches.reserve(room);
    _order.reserve(room);
    g_instances.reserve(room);
    const auto cullingMask = static_cast<uint32_t>(_camera->cullingMask());
    const auto layerMask = static_cast<uint32_t>(filtering.layerMask);
    for (MeshRenderer* r : MeshRenderer::enabledRenderers()) {
        if (r->mesh() == nullptr || r->material() == nullptr) {
            continue;
        }
        // Layer 3 gives the bit 8. The bit has to be set in both the camera's mask and the
        // filter's, while the rendering layer mask is a separate test that needs just one bit in
        // common.
        const uint32_t layer = 1u << static_cast<uint32_t>(r->gameObject().layer());
        if ((cullingMask & layer) == 0 || (layerMask & layer) == 0 ||
            (r->renderingLayerMask() & filtering.renderingLayerMask) == 0) {
            continue;
        }
        // Queue and tags are judged on the renderer's own material even when an override will draw
        // it, so an override changes how things look but not which renderers are picked.
        const int queue = RenderQueue::Of(*r->material());
        if (!filtering.renderQueueRange.Contains(queue) ||
            !AnyPassWanted(r->material()->shader(), drawing.shaderTags)) {
            continue;
        }
        const glm::vec4 centre =
            r->transform().localToWorldMatrix() * glm::vec4(r->mesh()->bounds().center(), 1.0f);
        // Depth is the view-space z of the bounds' centre, smaller being nearer in the sorts
        // below. The last value is the index this entry is about to get, which later breaks ties.
        _candidates.push_back({r, (_cameraData.view * centre).z, queue >= RenderQueue::Transparent, -1,
                               static_cast<int>(_candidates.size())});
    }
    // Ties keep the order found in, as a stable sort would, without the buffer a stable sort allocates.
    if (drawing.sorting == SortingCriteria::FrontToBack) {
        // Depths 5, 2, 5 found as 0, 1, 2 come out as 1, 0, 2 here and as 0, 2, 1 in the
        // back-to-front sort.
        std::sort(_candidates.begin(), _candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.depth < b.depth || (!(b.depth < a.depth) && a.seq < b.seq);
        });
    } else if (drawing.sorting == SortingCriteria::BackToFront) {
        std::sort(_candidates.begin(), _candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.depth > b.depth || (!(b.depth > a.depth) && a.seq < b.seq);
        });
    }

    _batches.clear();
    for (Candidate& c : _candidates) {
        MeshRenderer& r = *c.renderer;
        const Mesh* mesh = r.drawnMesh();
        Material& material = drawing.overrideMaterial != nullptr ? *drawing.overrideMaterial : *r.material();
        // A negative determinant means the transform flips the triangles' winding: scale (-1, 1,
        // 1) does, (-1, -1, 1) does not. One instanced draw has a single `mirrored` value, so the
        // two kinds cannot share a batch.
        const bool mirrored = glm::determinant(glm::mat3(r.transform().localToWorldMatrix())) < 0.0f;
        const bool instanced = Instanceable(r, material, drawing);
        c.batch = -1;
        if (instanced) {
            // A transparent renderer may only join the batch drawn just before it.
            const size_t from = c.transparent && !_batches.empty() ? _batches.size() - 1 : 0;
            // Transparent A, B, A gives three batches: were the second A to join the first, it
            // would be drawn before B and blend in the wrong order. Opaque A, B, A gives two,
            // because an opaque renderer may join any earlier batch.
            for (size_t b = from; b < _batches.size(); ++b) {
                const Batch& x = _batches[b];
                if (x.instanced && x.mesh == mesh && x.mirrored == mirrored && Alike(*x.material, material)) {
                    c.batch = static_cast<int>(b);
                    break;
                }
            }
        }
        if (c.batch < 0) {
            // A renderer that cannot be instanced always lands here and stays alone, since the
            // search above skips batches that are not instanced.
            _batches.push_back({mesh, &material, mirrored, instanced});
            c.batch = static_cast<int>(_batches.size()) - 1;
        }
        ++_batches[static_cast<size_t>(c.batch)].count;
    }
    // Each batch's renderers side by side, in sort order.
    int next = 0;
    // Turns counts into start offsets: 2, 1, 3 become 0, 2, 3. Each count is zeroed to act as the
    // write position in the next loop, which brings it back to its full value.
    for (Batch& b : _batches) {
        b.first = next;
        next += b.count;
        b.count = 0;
    }
    _order.resize(_candidates.size());
    // Candidates in batches 0, 1, 0 fill _order with 0, 2, 1: the two of batch 0 side by side,
    // then the one of batch 1.
    for (size_t i = 0; i < _candidates.size(); ++i) {
        Batch& b = _batches[static_cast<size_t>(_candidates[i].batch)];
        _order[static_cast<size_t>(b.first + b.count++)] = static_cast<int>(i);
    }
    DrawBatches(drawing);
    return static_cast<int>(_candidates.size());
}

bool RenderContext::Instanceable(const MeshRenderer& renderer, const Material& material,
                                 const DrawingSettings& drawing) const {
    if (!_instancing) {
        return false;
    }
    // A renderer's own values other than its colour would need a draw of their own.
    const MaterialPropertyBlock& own = renderer.propertyBlock();
    if (!own.empty() && !(own.size() == 1 && own.Has(Material::ColorId()))) {
        return false;
    }
    // Also keeps a bad index away from the check below, which would use it to look up a shader
    // pass.
    if (drawing.overrideMaterial != nullptr && (drawing.overrideMaterialPassIndex < -1 ||
                                                drawing.overrideMaterialPassIndex >= material.passCount())) {
        return false;  // the plain draw reports it
    }
    bool all = true;
    // One pass without instancing rules out the whole material, because a batch draws all of its
    // passes the same way.
    ForEachDrawnPass(material, drawing, [&](int pass) { all = all && TakesInstances(material, pass); });
    return all;
}

void RenderContext::DrawBatches(const DrawingSettings& drawing) {
    // Slots of renderers drawn plainly are not filled in and hold leftovers; no instanced draw
    // reads them, and keeping them lets b.first index both lists.
    g_instances.resize(_order.size());
    bool anyInstanced = false;
    for (const Batch& b : _batches) {
        if (!b.instanced || b.count < 2) {
            continue;
        }
        anyInstanced = true;
        for (int k = 0; k < b.count; ++k) {
            MeshRenderer& r =
                *_candidates[static_cast<size_t>(_order[static_cast<size_t>(b.first + k)])].renderer;
            const Material& material =
                drawing.overrideMaterial != nullptr ? *drawing.overrideMaterial : *r.material();
            detail::InstanceData& instance = g_instances[static_cast<size_t>(b.first + k)];
            instance.objectToWorld = r.transform().localToWorldMatrix();
            instance.normalMatrix = detail::InstanceData::NormalMatrixOf(instance.objectToWorld);
            // The colour travels with the instance because Alike lets materials that differ only
            // in colour share a batch.
            instance.color = detail::DrawColor(&r.propertyBlock(), material);
        }
    }
    if (anyInstanced) {
        // A single upload serves all the batches, so it has to follow the loop that fills the
        // slots and precede the first instanced draw, which picks its range by b.first and
        // b.count.
        detail::UploadInstances(g_instances);
    }

    // Batches go out in the order they were started, that is by their first member in the sort.
    for (const Batch& b : _batches) {
        if (b.instanced && b.count >= 2) {
            const detail::GpuMesh& gpu = detail::GpuMesh::For(*b.mesh);
            // Here every instance gets one pass before any gets the next, whereas the plain path
            // below finishes all passes of one renderer before moving on.
            ForEachDrawnPass(*b.material, drawing, [&](int pass) {
                detail::DrawGpuMeshInstanced(gpu, b.mirrored, b.first, b.count, *b.material, pass,
                                             _cameraData);
            });
            continue;
        }
        for (int k = 0; k < b.count; ++k) {
            MeshRenderer& r =
                *_candidates[static_cast<size_t>(_order[static_cast<size_t>(b.first + k)])].renderer;
            const Mesh* mesh = r.drawnMesh();
            const glm::mat4& objectToWorld = r.transform().localToWorldMatrix();
            if (drawing.overrideMaterial != nullptr) {
                Graphics::DrawMesh(*mesh, objectToWorld, *drawing.overrideMaterial,
                                   drawing.overrideMaterialPassIndex, _cameraData, &r.propertyBlock());
                continue;
            }
            Material& material = *r.material();
            // Uses the renderer's own material rather than b.material, and hands over its property
            // block so that its own values apply.
            ForEachDrawnPass(material, drawing, [&](int pass) {
                Graphics::DrawMesh(*mesh, objectToWorld, material, pass, _cameraData, &r.propertyBlock());
            });
        }
    }
}

void RenderContext::Blit(Texture* source, RenderTexture* target, Material* material, int pass) {
    Graphics::Blit(source, target, material, pass);
}

// ---- RenderPass, RendererFeature

RenderPass::~RenderPass() = default;
void RenderPass::OnCameraSetup(RenderContext&) {}
void RenderPass::OnCameraCleanup(RenderContext&) {}
void RenderPass::FrameCleanup(RenderContext&) {}

// Forgets the attachment and clear chosen before. ClearRenderTarget ignores the colour for
// ClearFlag::None, so black matters only once a flag is set again.
void RenderPass::ResetTarget() {
    _colorAttachment = nullptr;
    _clearFlag = ClearFlag::None;
    _clearColor = Color::Black();
}

RendererFeature::~RendererFeature() = default;

}  // namespace Engine
