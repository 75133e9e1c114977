/*
 * Collects textured quads into one vertex and index list and draws them in runs, and wraps 8-bit
 * coverage data as a texture. Both Draw forms compute four corners for Quad, which flushes when
 * the texture or material changes; Flush uploads the run and draws it with the pass for the
 * current mode. Quads are accepted only between a Begin call and End or Abandon. Textures and
 * materials are held as plain pointers, so they must live until their run is drawn.
 */
#include "engine/render/SpriteBatch.h"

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
    // The factors are widened before multiplying, so a large size does not overflow int.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw GraphicsError("CoverageTexture: got " + std::to_string(pixels.size()) + " bytes for " +
                            std::to_string(width) + "x" + std::to_string(height));
    }
    SetWrapMode(TextureWrapMode::Clamp);
}

CoverageTexture::~CoverageTexture() = default;

unsigned CoverageTexture::NativeHandle() {
    if (!HasHandle()) {
        CreateHandle();
        glBindTexture(GL_TEXTURE_2D, handle());
        // Rows are packed at one byte per pixel. With GL's default alignment of 4, a texture 5
        // pixels wide would be read at 8 bytes per row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width(), height(), GL_RED, GL_UNSIGNED_BYTE, _pixels.data());
    }
    return handle();
}

// ---- SpriteBatch

SpriteBatch::SpriteBatch() : _gpu(std::make_unique<detail::GpuMesh>()) {}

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
    // Called for its generation check, which drops a text material left from an earlier context.
    spriteMaterial();
    if (!_textMaterial) {
        _textMaterial = std::make_unique<Material>(Shader::Find("UI/Text"));
    }
    return *_textMaterial;
}

void SpriteBatch::BeginScreen(int width, int height) {
    if (_begun) {
        // The open batch is drawn before _screen and _camera change, because Flush reads both.
        End();
    }
    _begun = true;
    _screen = true;
    _camera = CameraData::ScreenPixels(width, height);
}

void SpriteBatch::BeginWorld(const CameraData& camera) {
    if (_begun) {
        End();
    }
    _begun = true;
    _screen = false;
    _camera = camera;
}

void SpriteBatch::End() {
    Flush();
    _begun = false;
    _texture = nullptr;
    _material = nullptr;
}

void SpriteBatch::Abandon() {
    _vertices.clear();
    _indices.clear();
    _begun = false;
    _texture = nullptr;
    _material = nullptr;
}

void SpriteBatch::Draw(Texture* texture, const Rect& rect, const Rect& uv, const Color& color,
                       Material* material) {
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
    // The w component is dropped without a divide, so the matrix is expected to be affine.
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
    // Resolved before the comparison below, so null and an explicitly passed sprite material share
    // a run.
    if (material == nullptr) {
        material = &spriteMaterial();
    }
    if (texture != _texture || material != _material) {
        Flush();
        _texture = texture;
        _material = material;
    }
    // Taken after the possible Flush, which empties the list and restarts numbering at 0. The
    // second quad of a run has base 4 and indices 4 5 6, 4 6 7.
    const auto base = static_cast<uint32_t>(_vertices.size());
    const glm::vec2 uvs[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
    for (int i = 0; i < 4; ++i) {
        _vertices.push_back({corners[i], glm::vec3(0.0f, 0.0f, -1.0f), uvs[i], color});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        _indices.push_back(base + i);
    }
}

void SpriteBatch::Flush() {
    // Also guards the dereference below: _material is null until the first quad of a batch, and
    // Quad sets it before adding indices.
    if (_indices.empty()) {
        return;
    }
    Material& material = *_material;
    int pass = material.shader().FindPass(_screen ? "Screen" : "World");
    _properties.Clear();
    _properties.SetTexture(Material::MainTexId(),
                           _texture != nullptr ? _texture : &Texture2D::whiteTexture());
    _gpu->Upload(_vertices, _indices, true);
    // The matrix is identity because the corners are already in pixel or world space. A material
    // without the mode's pass gives -1 from FindPass, which becomes pass 0.
    detail::DrawGpuMesh(*_gpu, glm::mat4(1.0f), material, pass < 0 ? 0 : pass, &_properties, _camera);
    ++_flushes;
    _vertices.clear();
    _indices.clear();
}

}  // namespace Engine
