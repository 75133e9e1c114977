/*
 * Listens to the browser's touch, mouse and keyboard events through Emscripten's HTML5 callbacks
 * and posts them to Input as touches, mouse buttons and key codes. The constructor registers free
 * functions; those on the canvas get its selector as their user pointer and build a CanvasMapping
 * from it to convert the event's coordinates. Key events come from the window and need just a
 * lookup from the browser's code to a KeyCode. The handlers keep no state of their own between
 * events.
 */
#include "engine/platform/web/WebInput.h"

#include <emscripten/html5.h>

#include <cstring>
#include <string_view>

#include "engine/input/Input.h"

namespace Engine {

namespace {

// CSS pixels from the canvas's top-left to its backing pixels from the bottom-left.
struct CanvasMapping {
    double scaleX = 1.0, scaleY = 1.0;
    int height = 0;

    // Measured anew for each event, so a resized canvas counts from the next event on. A 1600x1200
    // backing store shown at 800x600 CSS pixels gives a scale of 2 on both axes.
    explicit CanvasMapping(const char* canvas) {
        int width = 0;
        emscripten_get_canvas_element_size(canvas, &width, &height);
        double cssWidth = 0.0, cssHeight = 0.0;
        emscripten_get_element_css_size(canvas, &cssWidth, &cssHeight);
        // An element without layout, such as a hidden canvas, has a CSS size of 0; a scale of 1
        // then avoids the division by zero.
        scaleX = cssWidth > 0.0 ? width / cssWidth : 1.0;
        scaleY = cssHeight > 0.0 ? height / cssHeight : 1.0;
    }
    float X(long cssX) const { return static_cast<float>(cssX * scaleX); }
    // CSS y grows downwards, so it is scaled first and then taken from the backing height: with
    // 1200 rows and a scale of 2, a CSS y of 50 becomes 1200 - 100 = 1100.
    float Y(long cssY) const { return static_cast<float>(height - cssY * scaleY); }
};

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* user) {
    const CanvasMapping map(static_cast<const char*>(user));
    TouchEventKind kind = TouchEventKind::Move;
    switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART: kind = TouchEventKind::Down; break;
        case EMSCRIPTEN_EVENT_TOUCHEND: kind = TouchEventKind::Up; break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL: kind = TouchEventKind::Cancel; break;
        default: break;
    }
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The list also holds fingers that are down but did not cause this event. Without this
        // test, raising one finger would post Up for the others too.
        if (touch.isChanged) {
            Input::PostTouch(static_cast<int>(touch.identifier), map.X(touch.targetX), map.Y(touch.targetY), kind);
        }
    }
    return EM_TRUE;  // the page does not scroll, zoom or make mouse events of it
}

// The browser's buttons (0 left, 1 middle, 2 right) as Input's (0 left, 1 right, 2 middle).
int MapButton(unsigned short button) {
    switch (button) {
        case 0: return 0;
        case 1: return 2;
        case 2: return 1;
        // Further buttons, such as back and forward, become -1, which OnMouse ignores on press and
        // release.
        default: return -1;
    }
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* user) {
    const CanvasMapping map(static_cast<const char*>(user));
    // Posted ahead of the button, so a press or release follows the position where it happened.
    Input::PostMouseMove(map.X(event->targetX), map.Y(event->targetY));
    const int button = MapButton(event->button);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && button >= 0) {
        Input::PostMouseButton(button, true);
    } else if ((type == EMSCRIPTEN_EVENT_MOUSEUP) && button >= 0) {
        Input::PostMouseButton(button, false);
    } else if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
        for (int b = 0; b < Input::MouseButtonCount; ++b) {
            if (event->buttons & (1 << b)) {
                Input::PostMouseButton(MapButton(static_cast<unsigned short>(b)), false);
            }
        }
    }
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE && type != EMSCRIPTEN_EVENT_MOUSELEAVE;
}

// Goes by the physical key, not the character typed, so bindings keep their place on other
// keyboard layouts. Letters, digits and function keys are found by offset ("KeyD" is A + 3), which
// needs A to Z, Alpha0 to Alpha9 and F1 to F12 to be consecutive in KeyCode.
KeyCode MapKey(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
    }
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        const int n = code.size() == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
        // "F12" gives 1 * 10 + 2 = 12 and passes. "Fn" also gets this far, but 'n' - '0' is 62, so
        // the range turns it away.
        if (n >= 1 && n <= 12 && code[1] != '0') {
            return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (n - 1));
        }
    }
    static constexpr std::pair<std::string_view, KeyCode> Named[] = {
        {"Escape", KeyCode::Escape},          {"Space", KeyCode::Space},
        {"Enter", KeyCode::Return},           {"NumpadEnter", KeyCode::Return},
        {"Backspace", KeyCode::Backspace},    {"Tab", KeyCode::Tab},
        {"ArrowUp", KeyCode::UpArrow},        {"ArrowDown", KeyCode::DownArrow},
        {"ArrowLeft", KeyCode::LeftArrow},    {"ArrowRight", KeyCode::RightArrow},
        {"ShiftLeft", KeyCode::LeftShift},    {"ShiftRight", KeyCode::RightShift},
        {"ControlLeft", KeyCode::LeftControl}, {"ControlRight", KeyCode::RightControl},
        {"AltLeft", KeyCode::LeftAlt},        {"AltRight", KeyCode::RightAlt},
    };
    for (const auto& [name, key] : Named) {
        if (code == name) {
            return key;
        }
    }
    return KeyCode::None;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    // A held key sends repeated keydown events; they are dropped so that one press is posted once.
    if (event->repeat) {
        return EM_FALSE;
    }
    const KeyCode key = MapKey(event->code);
    if (key != KeyCode::None) {
        Input::PostKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
    }
    return EM_FALSE;  // the browser's own shortcuts keep working
}

}  // namespace

WebInput::WebInput(std::string canvas) : _canvas(std::move(canvas)) {
    const char* target = _canvas.c_str();
    // The handlers keep this pointer into _canvas, so the string must neither change nor move
    // while they are registered; the deleted copy operations also rule out moving the object.
    void* user = const_cast<char*>(target);
    emscripten_set_touchstart_callback(target, user, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(target, user, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(target, user, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(target, user, EM_FALSE, OnTouch);
    emscripten_set_mousedown_callback(target, user, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(target, user, EM_FALSE, OnMouse);
    emscripten_set_mousemove_callback(target, user, EM_FALSE, OnMouse);
    emscripten_set_mouseleave_callback(target, user, EM_FALSE, OnMouse);
    // Taken at the window because a canvas gets key events only while it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
}

// A null callback unregisters the handler for that target and event type. This runs before _canvas
// is destroyed, so no handler is left holding a pointer to freed characters. A registration added
// to the constructor needs its counterpart here.
WebInput::~WebInput() {
    const char* target = _canvas.c_str();
    emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseleave_callback(target, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

}  // namespace Engine
