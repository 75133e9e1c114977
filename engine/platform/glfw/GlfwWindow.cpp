/*
 * Opens a GLES window through GLFW and connects it to the engine. The GLFW callbacks, which fire
 * while PumpEvents polls, turn keys and cursor positions into the engine's terms for Input and
 * pass focus to Application. Camera gets the framebuffer size on opening and again after polling,
 * so a resize is known before the next frame is drawn.
 */
#include "engine/platform/glfw/GlfwWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsError.h"

namespace Engine {

namespace {

// The last error's text, or null. The browser's GLFW (3.2-level API) has no glfwGetError.
const char* LastErrorText() {
#ifdef __EMSCRIPTEN__
    return nullptr;
#else
    const char* description = nullptr;
    glfwGetError(&description);
    return description;
#endif
}

// Letters, digits and function keys map by offset, so KeyCode must keep each of these runs
// contiguous and in GLFW's order: GLFW_KEY_C is 2 past GLFW_KEY_A and becomes KeyCode::A + 2. Keys
// not listed give None, which the key callback drops.
KeyCode MapKey(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - GLFW_KEY_A));
    }
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - GLFW_KEY_0));
    }
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - GLFW_KEY_F1));
    }
    switch (key) {
        case GLFW_KEY_ESCAPE: return KeyCode::Escape;
        case GLFW_KEY_SPACE: return KeyCode::Space;
        case GLFW_KEY_ENTER: return KeyCode::Return;
        case GLFW_KEY_BACKSPACE: return KeyCode::Backspace;
        case GLFW_KEY_TAB: return KeyCode::Tab;
        case GLFW_KEY_LEFT: return KeyCode::LeftArrow;
        case GLFW_KEY_RIGHT: return KeyCode::RightArrow;
        case GLFW_KEY_UP: return KeyCode::UpArrow;
        case GLFW_KEY_DOWN: return KeyCode::DownArrow;
        case GLFW_KEY_LEFT_SHIFT: return KeyCode::LeftShift;
        case GLFW_KEY_RIGHT_SHIFT: return KeyCode::RightShift;
        case GLFW_KEY_LEFT_CONTROL: return KeyCode::LeftControl;
        case GLFW_KEY_RIGHT_CONTROL: return KeyCode::RightControl;
        case GLFW_KEY_LEFT_ALT: return KeyCode::LeftAlt;
        case GLFW_KEY_RIGHT_ALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

}  // namespace

// Held by pointer, so its address stays fixed while GLFW keeps it as the window's user pointer.
struct GlfwWindow::Impl {
    GLFWwindow* window = nullptr;
    bool vsync = true;

    // Window coordinates (top-left origin, logical size) to framebuffer pixels from the bottom-left.
    glm::vec2 ToPixels(double x, double y) const {
        // On a high-DPI screen the two sizes differ: with an 800x600 window and a 1600x1200
        // framebuffer, (100, 50) becomes (200, 1200 - 50 * 2) = (200, 1100). A zero window size
        // falls back to a scale of 1 instead of dividing by zero.
        int w = 0, h = 0, fw = 0, fh = 0;
        glfwGetWindowSize(window, &w, &h);
        glfwGetFramebufferSize(window, &fw, &fh);
        const double sx = w > 0 ? static_cast<double>(fw) / w : 1.0;
        const double sy = h > 0 ? static_cast<double>(fh) / h : 1.0;
        return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
    }
};

bool GlfwWindow::DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

GlfwWindow::GlfwWindow(int width, int height, const std::string& title, bool vsync) : _impl(std::make_unique<Impl>()) {
    if (!DisplayAvailable()) {
        throw GraphicsError("no display to open a window on (DISPLAY is not set); use --headless");
    }
    if (glfwInit() != GLFW_TRUE) {
        const char* description = LastErrorText();
        throw GraphicsError(std::string("cannot start the window system: ") + (description ? description : "unknown"));
    }
    // Hints apply to the next window created and glfwInit resets them, so they are set between the
    // two.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
#ifndef __EMSCRIPTEN__  // a 3.3 hint; the browser scales the canvas itself
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
#endif
    _impl->window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (_impl->window == nullptr) {
        const char* description = LastErrorText();
        glfwTerminate();
        throw GraphicsError(std::string("cannot open a window with a GLES 3.0 context: ") +
                            (description ? description : "unknown"));
    }
    _impl->vsync = vsync;
    glfwSetWindowUserPointer(_impl->window, _impl.get());
    // GLFW takes plain function pointers, so the lambdas capture nothing and this one finds its
    // state through the user pointer.
    glfwSetCursorPosCallback(_impl->window, [](GLFWwindow* w, double x, double y) {
        auto* impl = static_cast<Impl*>(glfwGetWindowUserPointer(w));
        const glm::vec2 p = impl->ToPixels(x, y);
        Input::PostMouseMove(p.x, p.y);
    });
    glfwSetMouseButtonCallback(_impl->window, [](GLFWwindow*, int button, int action, int) {
        if (button >= 0 && button <= 2) {
            Input::PostMouseButton(button, action == GLFW_PRESS);
        }
    });
    glfwSetKeyCallback(_impl->window, [](GLFWwindow*, int key, int, int action, int) {
        // Auto-repeat is dropped, so a held key posts one press and then one release.
        if (action == GLFW_REPEAT) {
            return;
        }
        const KeyCode code = MapKey(key);
        if (code != KeyCode::None) {
            Input::PostKey(code, action == GLFW_PRESS);
        }
    });
    glfwSetWindowFocusCallback(_impl->window, [](GLFWwindow*, int focused) { Application::SetFocused(focused != 0); });
    // The swap interval belongs to the current context, so the context is made current first.
    MakeCurrent();
    glfwSwapInterval(vsync ? 1 : 0);
    // Read back rather than taken from width and height, since monitor scaling can make the
    // framebuffer larger.
    const glm::ivec2 size = DefaultFramebufferSize();
    Camera::SetScreenSize(size.x, size.y);
}

GlfwWindow::~GlfwWindow() {
    if (_impl->window != nullptr) {
        // Deleting GL objects needs their context current, and destroying the window destroys the
        // context, so the resources go first.
        MakeCurrent();
        ReleaseRenderResources();
        glfwDestroyWindow(_impl->window);
        glfwTerminate();
    }
}

void GlfwWindow::MakeCurrent() {
    glfwMakeContextCurrent(_impl->window);
    MarkCurrent();
}

glm::ivec2 GlfwWindow::DefaultFramebufferSize() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(_impl->window, &w, &h);
    return {w, h};
}

void GlfwWindow::SwapBuffers() { glfwSwapBuffers(_impl->window); }

bool GlfwWindow::PumpEvents() {
    glfwPollEvents();
    const glm::ivec2 size = DefaultFramebufferSize();
    if (size.x > 0 && size.y > 0) {
        Camera::SetScreenSize(size.x, size.y);  // minimised windows keep their last size
    }
    // Read after polling, so a close request in this batch ends the loop before another frame
    // runs.
    return glfwWindowShouldClose(_impl->window) == GLFW_FALSE;
}

double GlfwWindow::Now() const { return glfwGetTime(); }

// A target of zero or less means no limit. At 60 fps with 10 ms already spent, about 6.67 ms
// remain and the sleep is 6.37 ms; the 0.3 ms held back leaves room for waking late. With 0.5 ms
// or less left it does not sleep.
void GlfwWindow::PaceFrame(double frameStartSeconds) const {
    const int fps = Application::targetFrameRate();
    if (fps <= 0) {
        return;
    }
    const double remaining = 1.0 / fps - (Now() - frameStartSeconds);
    if (remaining > 0.0005) {
        std::this_thread::sleep_for(std::chrono::duration<double>(remaining - 0.0003));
    }
}

}  // namespace Engine
