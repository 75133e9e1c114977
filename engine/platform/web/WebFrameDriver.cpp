/*
 * Runs a session from browser callbacks instead of a loop of its own. Animation frames arrive
 * through the static Frame, and visibility changes through the exported C function, which finds
 * the driver in g_driver; both can lead to RunFrame.
 */
#include "engine/platform/web/WebFrameDriver.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>

#include "engine/platform/Application.h"
#include "engine/platform/Session.h"
#include "engine/platform/web/WebGraphicsContext.h"

extern "C" void pd_web_watch_page(const char* canvas);

namespace Engine {

namespace {
WebFrameDriver* g_driver = nullptr;
}  // namespace

WebFrameDriver::WebFrameDriver(Session& session, WebGraphicsContext* graphics, std::function<void()> finished)
    : _session(session), _graphics(graphics), _finished(std::move(finished)) {
    if (g_driver != nullptr) {
        throw std::logic_error("WebFrameDriver: the page has one already");
    }
    // Set after the check, so a refused second driver leaves the first one registered.
    g_driver = this;
}

WebFrameDriver::~WebFrameDriver() {
    if (_running) {
        // The browser's loop holds a raw pointer to this driver, so it is cancelled before the
        // driver goes away.
        emscripten_cancel_main_loop();
    }
    g_driver = nullptr;
}

void WebFrameDriver::Start() {
    pd_web_watch_page(_graphics != nullptr ? _graphics->CanvasSelector().c_str() : "#canvas");
    _running = true;
    // 0 frames per second: the browser's animation frames; no simulated endless loop, main returns.
    emscripten_set_main_loop_arg(&WebFrameDriver::Frame, this, 0, 0);
}

void WebFrameDriver::Frame(void* driver) {
    auto* self = static_cast<WebFrameDriver*>(driver);
    const double now = emscripten_get_now() / 1000.0;
    // A negative _last means no earlier frame to measure from, so the delta is 0. Otherwise it is
    // clamped: from 9.0 s to 10.0 s gives 0.25, not 1.
    const double delta = self->_last < 0.0 ? 0.0 : std::clamp(now - self->_last, 0.0, MaxDelta);
    self->_last = now;
    self->RunFrame(delta);
}

void WebFrameDriver::RunFrame(double deltaTime) {
    if (_over) {
        return;
    }
    if (_graphics != nullptr) {
        _graphics->MakeCurrent();
        _graphics->UpdateLayout();
    }
    if (!_session.RunFrame(deltaTime)) {
        // From here on RunFrame returns at once, so a later visibility change cannot run the ended
        // session again or repeat _finished.
        _over = true;
        if (_running) {
            emscripten_cancel_main_loop();
            _running = false;
        }
        if (_finished) {
            _finished();
        }
    }
}

void WebFrameDriver::VisibilityChanged(bool visible) {
    if (visible == Application::isFocused()) {
        return;
    }
    Application::SetFocused(visible);
    if (!visible) {
        RunFrame(0.0);  // pauses and commits now: no animation frame may come again
    } else {
        _last = -1.0;  // the time away is no frame's delta
    }
}

}  // namespace Engine

extern "C" EMSCRIPTEN_KEEPALIVE void pd_web_visibility_changed(int visible) {
    if (Engine::g_driver != nullptr) {
        Engine::g_driver->VisibilityChanged(visible != 0);
    }
}
