#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

namespace Engine {

// A GL context the renderer draws with, and its "screen": the window's framebuffer, or for headless runs
// an offscreen framebuffer of a chosen size. There is one at a time (the renderer's caches, shader
// programs and temporaries belong to it); making a second while one exists throws GraphicsError.
class GraphicsContext {
public:
    virtual ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The context the renderer uses now, or null.
    static GraphicsContext* Current() { return s_current; }

    virtual void MakeCurrent() = 0;
    // Size in pixels and GL framebuffer name of the default framebuffer (what a null render target means).
    virtual glm::ivec2 DefaultFramebufferSize() const = 0;
    virtual unsigned DefaultFramebuffer() const = 0;
    // Presents the frame; nothing to do when headless.
    virtual void SwapBuffers() = 0;

    // Unique per context ever created, so GL names made in one are never deleted in another.
    uint64_t generation() const { return _generation; }

protected:
    GraphicsContext();
    // Subclasses call this once their GL context is current on the thread.
    void MarkCurrent() { s_current = this; }
    // Subclasses call this, still current, before tearing their context down: the renderer frees what it
    // holds in this context (temporaries, shader programs, built-in textures).
    void ReleaseRenderResources();

private:
    static inline GraphicsContext* s_current = nullptr;
    static inline bool s_exists = false;
    uint64_t _generation;
};

}  // namespace Engine
