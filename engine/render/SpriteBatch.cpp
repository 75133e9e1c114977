/*
 * Collects quads on the CPU and merges them into fewer draws where the drawing order allows. The
 * Draw overloads work out four corners for Quad, which appends vertices and extends or opens a
 * run. End calls Flush, which merges runs, copies the vertices into merged order, uploads them
 * once and draws run by run. Runs, segments and vertices refer to one another by index, so they
 * are filled and cleared together. Runs hold plain pointers, so textures and materials must live
 * until End. CoverageTexture, at the top, keeps its bytes until NativeHandle first uploads them.
 */
#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/detail/GL.h"
#include "engine/render/detail/GpuMesh.h"

namespace Engine {

// ---- CoverageTexture

CoverageTexture::CoverageTexture(int width, int height, std::span<const uint8_t> pixels)
    : Texture(width, height, TextureFormat::R8), _pixels(pixels.begin(), pixels.end()) {
    // The product is taken in size_t, so large dimensions do not overflow int.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw GraphicsError("CoverageTexture: got " + std::to_string(pixels.size()) + " bytes for " +
                            std::to_string(width) + "x" + std::to_string(height));
    }
    // With the base class's default, Repeat, filtered samples at one edge would mix in texels of
    // the opposite edge.
    SetWrapMode(TextureWrapMode::Clamp);
}

CoverageTexture::~CoverageTexture() = default;

unsigned CoverageTexture::NativeHandle() {
    if (!HasHandle()) {
        CreateHandle();
        glBindTexture(GL_TEXTURE_2D, handle());
        // GL by default takes rows to start at multiples of 4 bytes: a row 5 texels wide would be
        // read as 8 bytes, skewing the picture and running past the end of _pixels.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width(), height(), GL_RED, GL_UNSIGNED_BYTE, _pixels.data());
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(_pixels);
    }
    return handle();
}

// ---- SpriteBatch

namespace {
constexpr float Infinity = std::numeric_limits<float>::infinity();
}  // namespace

SpriteBatch::SpriteBatch() : _gpu(std::make_unique<detail::GpuMesh>()) {
    // Room for a busy frame (the particles of several effects at once, the UI) from the start, so that
    // the lists do not grow, and allocate, in the middle of play.
    _vertices.reserve(InitialQuads * 4);
    _ordered.reserve(InitialQuads * 4);
    _runs.reserve(InitialRuns);
    _merged.reserve(InitialRuns);
    _segments.reserve(InitialRuns);
}

// Defined here because the unique_ptr members need GpuMesh and Material as complete types to
// delete them, and the header only declares them.
SpriteBatch::~SpriteBatch() = default;

Material& SpriteBatch::spriteMaterial() {
    // Materials point at shaders of the current context's library: a new context needs new ones.
    if (_generation != detail::CurrentContextGeneration()) {
        _spriteMaterial.reset();
        _textMaterial.reset();
        _generation = detail::CurrentContextGeneration();
    }
    if (!_spriteMaterial) {
        _spriteMaterial = std::make_unique<Material>(Shader::Find("UI/Sprite"));
    }
    return *_spriteMaterial;
}

Material& SpriteBatch::textMaterial() {
    // Called for its generation check, which drops both materials after a context change; without
    // it a text material of the old context could be returned.
    spriteMaterial();
    if (!_textMaterial) {
        _textMaterial = std::make_unique<Material>(Shader::Find("UI/Text"));
    }
    return *_textMaterial;
}

void SpriteBatch::BeginScreen(int width, int height) {
    Begin(CameraData::ScreenPixels(width, height), width, height);
    // Set after Begin: Begin may end a batch that is still open, and its Flush picks the pass by
    // the old mode.
    _screen = true;
}

void SpriteBatch::BeginWorld(const CameraData& camera) {
    const glm::ivec2 size = Graphics::activeRenderTargetSize();
    Begin(camera, size.x, size.y);
    _screen = false;
}

void SpriteBatch::Begin(const CameraData& camera, int width, int height) {
    // An open batch is drawn first, while _camera and _margin are still the ones its quads were
    // collected with.
    if (_begun) {
        End();
    }
    _begun = true;
    _camera = camera;
    // Clip space is 2 units across the target, so one pixel is 2 / width and two are 4 / width:
    // 0.005 at 800 pixels. The max keeps an empty target from dividing by zero.
    _margin = glm::vec2(4.0f / static_cast<float>(std::max(width, 1)),
                        4.0f / static_cast<float>(std::max(height, 1)));
}

void SpriteBatch::End() {
    Flush();
    _begun = false;
}

void SpriteBatch::Abandon() {
    Clear();
    _begun = false;
}

void SpriteBatch::Clear() {
    _runs.clear();
    _segments.clear();
    _vertices.clear();
}

void SpriteBatch::Draw(Texture* texture, const Rect& rect, const Rect& uv, const Color& color,
                       Material* material) {
    // The corners go round from (xMin, yMin). The uvs in Quad and the indices in Flush rely on
    // this order.
    const glm::vec3 corners[4] = {
        {rect.xMin(), rect.yMin(), 0.0f},
        {rect.xMax(), rect.yMin(), 0.0f},
        {rect.xMax(), rect.yMax(), 0.0f},
        {rect.xMin(), rect.yMax(), 0.0f},
    };
    Quad(texture, material, corners, uv, color);
}

void SpriteBatch::Draw(Texture* texture, const glm::mat4& objectToWorld, const Rect& rect, const Rect& uv,
                       const Color& color, Material* material) {
    // The corners are transformed here, so quads with different matrices can share one draw. The
    // resulting w is dropped, which suits affine matrices only.
    auto at = [&](float x, float y) { return glm::vec3(objectToWorld * glm::vec4(x, y, 0.0f, 1.0f)); };
    const glm::vec3 corners[4] = {
        at(rect.xMin(), rect.yMin()),
        at(rect.xMax(), rect.yMin()),
        at(rect.xMax(), rect.yMax()),
        at(rect.xMin(), rect.yMax()),
    };
    Quad(texture, material, corners, uv, color);
}

void SpriteBatch::DrawCoverage(Texture* texture, const Rect& rect, const Rect& uv, const Color& color) {
    Draw(texture, rect, uv, color, &textMaterial());
}

void SpriteBatch::Quad(Texture* texture, Material* material, const glm::vec3 (&corners)[4], const Rect& uv,
                       const Color& color) {
    if (!_begun) {
        throw GraphicsError("SpriteBatch: Draw outside BeginScreen/BeginWorld ... End");
    }
    if (material == nullptr) {
        material = &spriteMaterial();
    }
    // Only the latest run is extended. Going back to an earlier texture opens a new run, and Flush
    // decides whether the two may merge.
    if (_runs.empty() || _runs.back().texture != texture || _runs.back().material != material) {
        const int segment = static_cast<int>(_segments.size());
        _segments.push_back({static_cast<uint32_t>(_vertices.size() / 4), 0, -1});
        // The bounds start inside out, so the first corner replaces them through min and max.
        _runs.push_back(
            {texture, material, glm::vec4(Infinity, Infinity, -Infinity, -Infinity), segment, segment, 0});
    }
    Run& run = _runs.back();
    ++_segments[static_cast<size_t>(run.tail)].count;
    ++run.quads;
    const glm::mat4 toClip = _camera.viewProjection();
    const glm::vec2 uvs[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
    for (int i = 0; i < 4; ++i) {
        _vertices.push_back({corners[i], glm::vec3(0.0f, 0.0f, -1.0f), uvs[i], color});
        const glm::vec4 clip = toClip * glm::vec4(corners[i], 1.0f);
        // Dividing by a w of zero or less gives no usable position, so the bounds become the whole
        // plane. Later corners cannot shrink them, since min and max keep the infinities, and
        // Flush then moves no later run across this one.
        if (clip.w > 0.0f) {
            const glm::vec2 p = glm::vec2(clip) / clip.w;
            run.bounds = glm::vec4(glm::min(glm::vec2(run.bounds), p),
                                   glm::max(glm::vec2(run.bounds.z, run.bounds.w), p));
        } else {
            run.bounds =
                glm::vec4(-Infinity, -Infinity, Infinity, Infinity);  // reaches behind the eye: anywhere
        }
    }
}

void SpriteBatch::Flush() {
    if (_runs.empty()) {
        return;
    }
    // Each run joins the latest earlier run of its texture and material unless a run drawn after that one
    // overlaps it: only quads that share no pixel with it are then drawn after it instead of before.
    const auto overlap = [this](const glm::vec4& a, const glm::vec4& b) {
        return a.x <= b.z + _margin.x && b.x <= a.z + _margin.x && a.y <= b.w + _margin.y &&
               b.y <= a.w + _margin.y;
    };
    _merged.clear();
    for (const Run& run : _runs) {
        Run* into = nullptr;
        for (size_t j = _merged.size(); j-- > 0;) {
            // Tested before the overlap: a run may join one it overlaps, because its quads still
            // come after that run's own.
            if (_merged[j].texture == run.texture && _merged[j].material == run.material) {
                into = &_merged[j];
                break;
            }
            if (overlap(_merged[j].bounds, run.bounds)) {
                break;
            }
        }
        if (into == nullptr) {
            _merged.push_back(run);
            continue;
        }
        // Joining only links segments. For runs A, B, A with segments 0, 1, 2, and B clear of the
        // second A, segment 0 gets next = 2 and the merged A covers segments 0 and 2.
        _segments[static_cast<size_t>(into->tail)].next = run.head;
        into->tail = run.tail;
        into->quads += run.quads;
        into->bounds = glm::vec4(
            glm::min(glm::vec2(into->bounds), glm::vec2(run.bounds)),
            glm::max(glm::vec2(into->bounds.z, into->bounds.w), glm::vec2(run.bounds.z, run.bounds.w)));
    }

    // One upload: the quads laid out run after run. The indices (two triangles per quad) stay uploaded
    // until more quads come than they cover.
    _ordered.clear();
    for (const Run& run : _merged) {
        for (int s = run.head; s >= 0; s = _segments[static_cast<size_t>(s)].next) {
            const Segment& segment = _segments[static_cast<size_t>(s)];
            _ordered.insert(_ordered.end(), _vertices.begin() + segment.first * 4,
                            _vertices.begin() + (segment.first + segment.count) * 4);
        }
    }
    const auto quads = static_cast<uint32_t>(_ordered.size() / 4);
    // Doubling keeps a slowly growing count from rebuilding the indices at each step: 2049 quads
    // against 2048 covered gives max(2049, 4096, 2048) = 4096.
    if (quads > _indexedQuads || _indexedGeneration != detail::CurrentContextGeneration()) {
        // A new context starts with empty buffers.
        _indexedQuads = std::max(
            {quads, _indexedGeneration == detail::CurrentContextGeneration() ? _indexedQuads * 2 : 0u,
                                  static_cast<uint32_t>(InitialQuads)});
        _indexedGeneration = detail::CurrentContextGeneration();
        std::vector<uint32_t> indices;
        indices.reserve(static_cast<size_t>(_indexedQuads) * 6);
        for (uint32_t q = 0; q < _indexedQuads; ++q) {
            // Two triangles sharing the diagonal from corner 0 to corner 2; quad 3 gets 12, 13,
            // 14, 12, 14, 15.
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
                indices.push_back(q * 4 + i);
            }
        }
        _gpu->Upload(_ordered, indices, true);
    } else {
        _gpu->UploadVertices(_ordered);
    }
    ++_uploads;

    uint32_t first = 0;
    for (const Run& run : _merged) {
        const uint32_t count = run.quads;
        Material& material = *run.material;
        const int pass = material.shader().FindPass(_screen ? "Screen" : "World");
        _properties.Clear();
        // The texture goes into the property block, not the material, so runs with different
        // textures can share one material.
        _properties.SetTexture(Material::MainTexId(),
                               run.texture != nullptr ? run.texture : &Texture2D::whiteTexture());
        // Ranges count indices, six per quad: a run of 2 quads after 5 others starts at index 30
        // and takes 12. The matrix is the identity because the corners are already in the camera's
        // space of positions.
        detail::DrawGpuMeshRange(*_gpu, static_cast<int>(first * 6), static_cast<int>(count * 6),
                                 glm::mat4(1.0f), material, pass < 0 ? 0 : pass, &_properties, _camera);
        ++_flushes;
        first += count;
    }
    Clear();
}

}  // namespace Engine
