#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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

// Textured, tinted quads drawn in batches. Between Begin and End, quads are collected; End sends them all in
// one upload and draws them on the active render target, one draw per run of quads with the same texture
// and material. A run joins an earlier run of its texture and material when nothing drawn in between
// overlaps it in the picture (so the picture stays as drawn in order): the glows of many fuses or the
// footprints of many dudes are one draw, however their systems interleave.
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

    // Draws issued, and quad uploads made, since the batch was made (for tests and the debug view).
    int flushCount() const { return _flushes; }
    int uploadCount() const { return _uploads; }

private:
    // Quads in a row with one texture and material, and where they lie in clip space (x, y: min; z, w: max).
    // A run joined by later ones chains their segments of quads (_segments) after its own. Plain values,
    // so the lists keep their storage from frame to frame.
    struct Run {
        Texture* texture;
        Material* material;
        glm::vec4 bounds;
        int head;  // its first and last segment
        int tail;
        uint32_t quads;
    };
    struct Segment {
        uint32_t first;  // of _vertices / 4
        uint32_t count;
        int next;  // -1: the run's last
    };

    void Begin(const CameraData& camera, int width, int height);
    void Quad(Texture* texture, Material* material, const glm::vec3 (&corners)[4], const Rect& uv,
              const Color& color);
    void Flush();
    void Clear();

    bool _begun = false;
    bool _screen = true;
    CameraData _camera;
    glm::vec2 _margin{0.0f};  // two pixels in clip space: quads nearer than that may touch the same pixel
    static constexpr size_t InitialQuads = 2048;
    static constexpr size_t InitialRuns = 256;
    std::vector<Run> _runs;   // in the order drawn
    std::vector<Run> _merged;  // as drawn at End
    std::vector<Segment> _segments;
    std::vector<detail::MeshVertex> _vertices;
    std::vector<detail::MeshVertex> _ordered;  // by merged run, as uploaded
    uint32_t _indexedQuads = 0;                // quads the uploaded indices cover
    uint64_t _indexedGeneration = 0;           // the context they were uploaded in
    std::unique_ptr<detail::GpuMesh> _gpu;
    std::unique_ptr<Material> _spriteMaterial;
    std::unique_ptr<Material> _textMaterial;
    MaterialPropertyBlock _properties;
    uint64_t _generation = 0;
    int _flushes = 0;
    int _uploads = 0;
};

}  // namespace Engine
