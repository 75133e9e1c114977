/*
 * Loops a session in a window, measuring each delta from one frame's start to the next.
 */
#include "engine/platform/glfw/WindowDriver.h"

#include "engine/platform/Session.h"
#include "engine/platform/glfw/GlfwWindow.h"

namespace Engine {

void RunInWindow(GlfwWindow& window, Session& session) {
    double last = window.Now();
    for (;;) {
        const double start = window.Now();
        if (!window.PumpEvents()) {
            return;
        }
        const bool goOn = session.RunFrame(start - last);
        last = start;
        // Presented before the result is checked, so the last frame is shown too.
        window.SwapBuffers();
        if (!goOn) {
            return;
        }
        window.PaceFrame(start);
    }
}

}  // namespace Engine
