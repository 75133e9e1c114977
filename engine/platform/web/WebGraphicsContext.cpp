/*
 * Creates a WebGL 2 context on a canvas and copies the canvas's layout into the engine.
 * UpdateLayout passes the backing size to Camera and the page's insets to Screen, when the size
 * changes or at a fixed interval. The constructor calls it once, so a canvas that has a size is
 * known before the first frame.
 */
#include "engine/platform/web/WebGraphicsContext.h"

#include <emscripten/html5.h>

#include <algorithm>

#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsError.h"
#include "engine/ui/Screen.h"

extern "C" void pd_web_read_layout(const char* canvas, float* out);

namespace Engine {

namespace {
// The insets change with a rotation (which also resizes) or a bar appearing: checked at least this often.
constexpr int LayoutRecheckFrames = 30;
}  // namespace

WebGraphicsContext::WebGraphicsContext(std::string canvas) : _canvas(std::move(canvas)) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    // The browser need not keep the drawn content after presenting it, so a frame cannot build on
    // the pixels of the one before.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    _context = emscripten_webgl_create_context(_canvas.c_str(), &attributes);
    if (_context <= 0) {
        // Zero: the browser said no; below zero: emscripten's reason (no such canvas, ...).
        throw GraphicsError("this browser cannot give the canvas " + _canvas + " a WebGL 2 context" +
                            (_context < 0 ? " (emscripten result " + std::to_string(_context) + ")" : ""));
    }
    MakeCurrent();
    UpdateLayout();
}

WebGraphicsContext::~WebGraphicsContext() {
    if (_context > 0) {
        // Render resources are deleted while their context still exists and is current.
        MakeCurrent();
        ReleaseRenderResources();
        emscripten_webgl_destroy_context(_context);
    }
}

void WebGraphicsContext::MakeCurrent() {
    emscripten_webgl_make_context_current(_context);
    MarkCurrent();
}

glm::ivec2 WebGraphicsContext::DefaultFramebufferSize() const {
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(_canvas.c_str(), &width, &height);
    return {width, height};
}

void WebGraphicsContext::UpdateLayout() {
    const glm::ivec2 size = DefaultFramebufferSize();
    if (size.x <= 0 || size.y <= 0) {
        return;  // a hidden canvas keeps its last size
    }
    // _size starts at 0x0, so the first usable size counts as a change and is read at once.
    const bool resized = size != _size;
    // While the size stays the same, the page is asked only on every 30th call.
    if (!resized && ++_framesSinceLayout < LayoutRecheckFrames) {
        return;
    }
    _framesSinceLayout = 0;
    _size = size;
    Camera::SetScreenSize(size.x, size.y);
    // Filled with a scale of 1 and no insets beforehand; the order is scale, top, right, bottom,
    // left.
    float layout[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    pd_web_read_layout(_canvas.c_str(), layout);
    _scale = layout[0] > 0.0f ? layout[0] : 1.0f;
    const float top = layout[1], right = layout[2], bottom = layout[3], left = layout[4];
    if (top <= 0.0f && right <= 0.0f && bottom <= 0.0f && left <= 0.0f) {
        Screen::ResetSafeArea();
        return;
    }
    // A 1000x2000 canvas with insets of 100 at the top and 60 at the bottom gives Rect(0, 60,
    // 1000, 1840). Insets larger than the canvas still leave an area one pixel wide or high.
    const float width = std::max(1.0f, static_cast<float>(size.x) - left - right);
    const float height = std::max(1.0f, static_cast<float>(size.y) - top - bottom);
    // Pixels from the bottom-left: the bottom inset lifts the area, the top one shortens it.
    Screen::SetSafeArea(Rect(left, bottom, width, height));
}

}  // namespace Engine
