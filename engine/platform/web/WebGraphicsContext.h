#pragma once

#include <string>

#include "engine/platform/GraphicsContext.h"

namespace Engine {

// The page's canvas with a WebGL 2 context (what the renderer knows as GLES 3.0). The page sets the
// canvas's backing size (its CSS size times the device pixel ratio); UpdateLayout, once a frame, takes
// that size as the screen's and the page's safe-area insets as the screen's safe area. The browser
// presents what was drawn when the frame's callback returns.
class WebGraphicsContext final : public GraphicsContext {
public:
    // `canvas` is a CSS selector ("#canvas"). Throws GraphicsError with one line when the browser has no
    // WebGL 2 for it.
    explicit WebGraphicsContext(std::string canvas = "#canvas");
    ~WebGraphicsContext() override;

    void MakeCurrent() override;
    glm::ivec2 DefaultFramebufferSize() const override;
    unsigned DefaultFramebuffer() const override { return 0; }
    void SwapBuffers() override {}

    // Reads the canvas's size (and, when it changed or now and then, the safe area) into the screen.
    void UpdateLayout();
    // The canvas's backing pixels per CSS pixel, as last read.
    float PixelScale() const { return _scale; }
    const std::string& CanvasSelector() const { return _canvas; }

private:
    std::string _canvas;
    int _context = 0;
    glm::ivec2 _size{0, 0};
    float _scale = 1.0f;
    int _framesSinceLayout = 0;
};

}  // namespace Engine
