/*
 * Render targets whose GL objects are made late and can be remade, plus a global pool of
 * temporaries. NativeHandle, NativeFramebuffer and the pixel reads go through Create, which
 * compares the context generation stored in the texture with the current one and rebuilds the GL
 * side when they differ. GetTemporary lends a raw pointer while the pool keeps ownership;
 * ReleaseTemporary marks the entry free and trims the surplus. The pool has no lock, so its
 * callers must share one thread.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/detail/ContextResources.h"
#include "engine/render/detail/GL.h"
#include "engine/render/detail/Readback.h"

namespace Engine {

namespace {

// Temporaries kept for reuse once released; beyond this the least recently released one goes.
constexpr int MaxFreeTemporaries = 8;

// The unique_ptr keeps a texture's address fixed while g_pool grows or erases other entries, which
// the pointers handed out by GetTemporary rely on.
struct PoolEntry {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
    // g_releaseClock at the last release, so smaller means longer ago; 0 until the first release
    // and not consulted while inUse is set.
    uint64_t releasedAt = 0;
};

std::vector<PoolEntry> g_pool;
uint64_t g_releaseClock = 0;

// For error texts and names: width 256, height 128 and depth 24 give "256x128 ", the format's
// name, then " depth 24". With 0 depth bits nothing follows the format.
std::string Describe(const RenderTextureDescriptor& d) {
    return std::to_string(d.width) + "x" + std::to_string(d.height) + " " +
           std::string(ToString(d.colorFormat)) +
           (d.depthBufferBits > 0 ? " depth " + std::to_string(d.depthBufferBits) : "");
}

}  // namespace

namespace detail {
void ReleaseTemporaryRenderTextures() {
    // Destroys entries still in use as well, so every pointer obtained from GetTemporary is dead
    // after this.
    g_pool.clear();
}
}  // namespace detail

RenderTexture::RenderTexture(const RenderTextureDescriptor& desc)
    : Texture(desc.width, desc.height, desc.colorFormat), _desc(desc) {
    // Bad descriptors are refused before any framebuffer exists. Create relies on these checks,
    // since it always attaches a colour texture and tells only 16 from 24 depth bits.
    if (desc.colorFormat == TextureFormat::None || desc.colorFormat == TextureFormat::Depth24) {
        throw GraphicsError("RenderTexture " + Describe(desc) + ": needs a colour format");
    }
    if (desc.depthBufferBits != 0 && desc.depthBufferBits != 16 && desc.depthBufferBits != 24) {
        throw GraphicsError("RenderTexture " + Describe(desc) + ": depth bits must be 0, 16 or 24");
    }
    SetFilterMode(desc.filterMode);
    SetWrapMode(TextureWrapMode::Clamp);
}

RenderTexture::RenderTexture(int width, int height, int depthBufferBits, TextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, format, depthBufferBits, FilterMode::Bilinear}) {}

RenderTexture::~RenderTexture() {
    Release();
}

void RenderTexture::Create() {
    if (IsCreated() && _generation == detail::CurrentContextGeneration()) {
        return;
    }
    // Made in a context that is gone: its names mean nothing (or something else) in this one.
    Release();
    CreateHandle();
    // Recorded before the framebuffer is made: Release deletes names only when the generation
    // matches, and the failure path below counts on it to free a half-built target.
    _generation = detail::CurrentContextGeneration();
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    _framebuffer = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, handle(), 0);
    if (_desc.depthBufferBits > 0) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        _depthBuffer = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              _desc.depthBufferBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              width(), height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        // "0x", at most eight hex digits and the terminator take 11 characters, so 16 are enough.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", status);
        throw GraphicsError("RenderTexture " + Describe(_desc) + ": cannot be rendered to on this context " +
                            "(framebuffer status " + hex + ")");
    }
}

void RenderTexture::Release() {
    // Names are deleted only in the context that made them. In another one the same numbers could
    // belong to unrelated objects, so there they are just forgotten.
    if (_generation != 0 && _generation == detail::CurrentContextGeneration()) {
        GLuint fbo = _framebuffer;
        GLuint rb = _depthBuffer;
        if (fbo != 0) {
            glDeleteFramebuffers(1, &fbo);
        }
        if (rb != 0) {
            glDeleteRenderbuffers(1, &rb);
        }
    }
    _framebuffer = 0;
    _depthBuffer = 0;
    // Generation 0 means nothing is held, which makes a second Release skip the GL deletes and the
    // next Create start afresh.
    _generation = 0;
    DestroyHandle();
}

unsigned RenderTexture::NativeHandle() {
    Create();
    return handle();
}

unsigned RenderTexture::NativeFramebuffer() {
    Create();
    return _framebuffer;
}

RenderTexture* RenderTexture::GetTemporary(const RenderTextureDescriptor& desc) {
    for (PoolEntry& e : g_pool) {
        // The descriptor comparison covers the filter mode too, so a Point and a Bilinear request
        // of equal size never share an entry. The filter and wrap are set again because the
        // previous holder may have changed them on the texture without touching its descriptor.
        if (!e.inUse && e.texture->descriptor() == desc) {
            e.inUse = true;
            e.texture->SetFilterMode(desc.filterMode);
            e.texture->SetWrapMode(TextureWrapMode::Clamp);
            return e.texture.get();
        }
    }
    auto texture = std::make_unique<RenderTexture>(desc);
    texture->SetName("temporary " + Describe(desc));
    // Created before it joins the pool, so a format this context refuses throws here and leaves
    // the pool as it was.
    texture->Create();
    g_pool.push_back({std::move(texture), true, 0});
    return g_pool.back().texture.get();
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBufferBits, TextureFormat format) {
    return GetTemporary(
        RenderTextureDescriptor{width, height, format, depthBufferBits, FilterMode::Bilinear});
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (texture == nullptr) {
        return;
    }
    auto it = std::find_if(g_pool.begin(), g_pool.end(),
                           [&](const PoolEntry& e) { return e.texture.get() == texture; });
    if (it == g_pool.end() || !it->inUse) {
        Log::Error("RenderTexture::ReleaseTemporary: '" + texture->name() +
                   "' is not a temporary in use (released twice, or not from GetTemporary)");
        return;
    }
    it->inUse = false;
    it->releasedAt = ++g_releaseClock;
    auto isFree = [](const PoolEntry& e) { return !e.inUse; };
    // Only free entries count towards the limit. With eight free ones stamped 1 to 8, a release
    // stamped 9 makes nine, and the one stamped 1 is destroyed. The erase invalidates the iterator
    // found above, which must not be used past this point.
    while (std::count_if(g_pool.begin(), g_pool.end(), isFree) > MaxFreeTemporaries) {
        auto oldest = g_pool.end();
        for (auto e = g_pool.begin(); e != g_pool.end(); ++e) {
            if (!e->inUse && (oldest == g_pool.end() || e->releasedAt < oldest->releasedAt)) {
                oldest = e;
            }
        }
        g_pool.erase(oldest);
    }
}

int RenderTexture::temporaryPoolSize() {
    return static_cast<int>(g_pool.size());
}

std::vector<Color> RenderTexture::ReadPixels(const Rect& rect) const {
    auto* self = const_cast<RenderTexture*>(this);  // reading creates the GPU side if it is not there yet
    detail::PixelRegion region = detail::ClipToTarget(rect, width(), height());
    std::vector<Color> out;
    if (!detail::ReadFramebuffer(self->NativeFramebuffer(), format(), region, out)) {
        Log::Error("RenderTexture '" + name() + "': " + std::string(ToString(format())) +
                   " cannot be read back on this context");
    }
    return out;
}

std::vector<Color32> RenderTexture::ReadPixels32(const Rect& rect) const {
    std::vector<Color32> out;
    ReadPixels32(rect, out);
    return out;
}

void RenderTexture::ReadPixels32(const Rect& rect, std::vector<Color32>& out) const {
    auto* self = const_cast<RenderTexture*>(this);
    // The region is clipped first, so a rect that reaches past the edge yields fewer pixels than
    // its own size suggests.
    detail::PixelRegion region = detail::ClipToTarget(rect, width(), height());
    if (!detail::ReadFramebuffer32(self->NativeFramebuffer(), format(), region, out)) {
        Log::Error("RenderTexture '" + name() + "': " + std::string(ToString(format())) +
                   " cannot be read back on this context");
    }
}

}  // namespace Engine
