#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Graphics.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Texture.h"

namespace Engine {

class Material;

namespace detail {
class GpuMesh;
struct MeshVertex;
}  // namespace detail

// A single-channel 8-bit texture (R8) made from coverage bytes, such as a Font's atlas: shaders read its
// red channel ("UI/Text" uses it as alpha). Row 0 is the bottom row, like Texture2D.
class CoverageTexture final : public Texture {
public:
    // width * height bytes; throws GraphicsError on a size mismatch.
    CoverageTexture(int width, int height, std::span<const uint8_t> pixels);
    ~CoverageTexture() override;

    unsigned NativeHandle() override;

private:
    std::vector<uint8_t> _pixels;  // kept until the first upload
};

// Textured, tinted quads drawn in batches: one draw per run of quads with the same texture and material.
// Between Begin and End, quads are collected; a change of texture or material, or End, draws what was
// collected on the active render target.
//
//   screen space: BeginScreen(w, h), positions in pixels of the target, origin bottom-left ("UI/Sprite",
//                 pass "Screen": no depth test)
//   world space:  BeginWorld(camera), quads placed by a matrix ("UI/Sprite" pass "World": depth-tested
//                 against the scene, not written)
// The default material is "UI/Sprite" (texture times vertex colour, alpha-blended); DrawCoverage uses
// "UI/Text" (vertex colour with the texture's red channel as alpha). A custom material draws its pass
// named like the mode's ("Screen" / "World"), or pass 0.
class SpriteBatch {
public:
    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void BeginScreen(int width, int height);
    void BeginWorld(const CameraData& camera);
    // Draws what is left and leaves the batch idle.
    void End();
    // Drops what was collected without drawing it and leaves the batch idle (after a failure).
    void Abandon();
    bool begun() const { return _begun; }

    // A quad over `rect` (screen: pixels; world: in the XY plane of `objectToWorld`) showing `uv` of the
    // texture (null: white), tinted by `color`.
    void Draw(Texture* texture, const Rect& rect, const Rect& uv, const Color& color,
              Material* material = nullptr);
    void Draw(Texture* texture, const glm::mat4& objectToWorld, const Rect& rect, const Rect& uv,
              const Color& color, Material* material = nullptr);
    // The same with the texture's red channel as coverage ("UI/Text"): glyphs of a font atlas.
    void DrawCoverage(Texture* texture, const Rect& rect, const Rect& uv, const Color& color);

    // The built-in materials (made on first use; a graphics context must be current).
    Material& spriteMaterial();
    Material& textMaterial();

    // Draws issued since the batch was made (for tests and the debug view).
    int flushCount() const { return _flushes; }

private:
    void Quad(Texture* texture, Material* material, const glm::vec3 (&corners)[4], const Rect& uv,
              const Color& color);
    void Flush();

    bool _begun = false;
    bool _screen = true;
    CameraData _camera;
    Texture* _texture = nullptr;
    Material* _material = nullptr;
    std::vector<detail::MeshVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::unique_ptr<detail::GpuMesh> _gpu;
    std::unique_ptr<Material> _spriteMaterial;
    std::unique_ptr<Material> _textMaterial;
    MaterialPropertyBlock _properties;
    uint64_t _generation = 0;
    int _flushes = 0;
};

}  // namespace Engine
