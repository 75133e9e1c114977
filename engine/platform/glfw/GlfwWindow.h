#pragma once

#include <memory>
#include <string>

#include "engine/platform/GraphicsContext.h"

namespace Engine {

// A resizable desktop window with a GLES 3.0 context made through EGL (Mesa), high-DPI aware. Mouse and
// keyboard go to Input's queue; focus goes to Application. One window per process.
class GlfwWindow final : public GraphicsContext {
public:
    // Throws GraphicsError with one line when there is no display or no GLES 3 context to be had.
    GlfwWindow(int width, int height, const std::string& title, bool vsync = true);
    ~GlfwWindow() override;

    void MakeCurrent() override;
    glm::ivec2 DefaultFramebufferSize() const override;
    unsigned DefaultFramebuffer() const override { return 0; }
    void SwapBuffers() override;

    // Handles the window system's events (input, resize, focus, close). False once the window was closed.
    bool PumpEvents();
    // Seconds since the window opened, from the monotonic clock.
    double Now() const;
    // Sleeps what is left of the frame for Application::targetFrameRate() (vsync does the rest).
    void PaceFrame(double frameStartSeconds) const;

    // True when a window could be opened here (a display is set).
    static bool DisplayAvailable();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
