#pragma once

#include <memory>
#include <string>

#include "engine/platform/GraphicsContext.h"

namespace Engine {

// A GLES 3 context with no window: EGL on Mesa's surfaceless platform (llvmpipe when there is no GPU).
// Its "default framebuffer" is an offscreen RGBA8 + depth framebuffer of the chosen size, which
// screenshots read. Made current on construction; keeps Camera's screen size equal to that framebuffer's.
class HeadlessGraphicsContext final : public GraphicsContext {
public:
    // Throws GraphicsError (one line saying what is missing) when EGL, the surfaceless platform or GLES 3
    // is not available.
    HeadlessGraphicsContext(int width, int height);
    ~HeadlessGraphicsContext() override;

    void MakeCurrent() override;
    glm::ivec2 DefaultFramebufferSize() const override;
    unsigned DefaultFramebuffer() const override;
    void SwapBuffers() override {}

    // New size for the default framebuffer (its content is lost).
    void Resize(int width, int height);

    // EGL and GL versions, vendor and renderer in one line.
    const std::string& description() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
