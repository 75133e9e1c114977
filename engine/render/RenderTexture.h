#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture.h"

namespace Engine {

struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    TextureFormat colorFormat = TextureFormat::RGBA8;
    int depthBufferBits = 0;  // 0 (none), 16 or 24
    FilterMode filterMode = FilterMode::Bilinear;

    constexpr bool operator==(const RenderTextureDescriptor&) const = default;
};

// A texture the GPU draws into: a colour texture plus an optional depth buffer behind one framebuffer.
// The GPU side is made by Create() or on first use, and freed by Release() (the object stays usable).
class RenderTexture final : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& desc);
    RenderTexture(int width, int height, int depthBufferBits = 0,
                  TextureFormat format = TextureFormat::RGBA8);
    ~RenderTexture() override;

    // Throws GraphicsError when the format cannot be rendered to on this context.
    void Create();
    void Release();
    bool IsCreated() const { return HasHandle(); }

    const RenderTextureDescriptor& descriptor() const { return _desc; }
    int depth() const { return _desc.depthBufferBits; }

    // A render texture from a small pool of released ones with the same size, format and depth (made when
    // none is free). Its content is undefined. Give it back with ReleaseTemporary.
    static RenderTexture* GetTemporary(const RenderTextureDescriptor& desc);
    static RenderTexture* GetTemporary(int width, int height, int depthBufferBits = 0,
                                       TextureFormat format = TextureFormat::RGBA8);
    static void ReleaseTemporary(RenderTexture* texture);
    static int temporaryPoolSize();  // in use plus kept for reuse

    // Pixels of `rect` (in pixels from the bottom-left, clipped to the texture), row by row from the
    // bottom. Colours hold the stored values: normalised formats 0..1 (-1..1 for SNorm), float formats as
    // they are, integer formats as whole numbers.
    std::vector<Color> ReadPixels(const Rect& rect) const;
    std::vector<Color> ReadPixels() const { return ReadPixels(Rect(0, 0, width(), height())); }
    // The same as 8-bit colours (clamped), the form screenshots are written from.
    std::vector<Color32> ReadPixels32(const Rect& rect) const;
    std::vector<Color32> ReadPixels32() const { return ReadPixels32(Rect(0, 0, width(), height())); }
    // Into `out`, reusing its room (empty when the read is refused).
    void ReadPixels32(const Rect& rect, std::vector<Color32>& out) const;

    unsigned NativeHandle() override;
    // The GL framebuffer name (creates the texture first when needed).
    unsigned NativeFramebuffer();

private:
    RenderTextureDescriptor _desc;
    unsigned _framebuffer = 0;
    unsigned _depthBuffer = 0;
    uint64_t _generation = 0;
};

}  // namespace Engine
