#pragma once

#include <glm/vec3.hpp>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace Engine {

// The input state of the current frame, for anyone on the main thread to read.
//
// Platform drivers (window, headless, tests) post raw events; the InputSystem applies them at the start
// of each frame, in the order posted, and works out what went down or up in that frame. So that no
// press is lost, an event that would undo a change made earlier in the same frame (a button released in
// the frame it went down, a finger lifted in the frame it touched) waits for the next frame, and every
// event posted after it waits with it. A tap within one frame is thus Began in one frame and Ended in
// the next.
class Input {
public:
    static constexpr int MouseButtonCount = 3;  // 0 left, 1 right, 2 middle

    // Touches on the screen this frame, in the order the fingers went down. Those that ended this frame
    // are still listed, with phase Ended or Canceled.
    static int touchCount();
    static Touch GetTouch(int index);  // throws std::out_of_range outside 0..touchCount()-1

    // Buttons outside 0..MouseButtonCount-1 are never down.
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButton(int button);      // held this frame
    static bool GetMouseButtonUp(int button);    // went up this frame
    static glm::vec3 mousePosition();            // pixels from the bottom-left, z 0

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Any key or mouse button held / gone down this frame.
    static bool anyKey();
    static bool anyKeyDown();

    // Raw events; they take effect at the start of the next frame. Unknown buttons and KeyCode::None are
    // ignored (drivers pass through what the platform reports). A move or lift of a finger that is not
    // down is ignored too.
    static void PostMouseMove(float x, float y);
    static void PostMouseButton(int button, bool down);
    static void PostKey(KeyCode key, bool down);
    static void PostTouch(int fingerId, float x, float y, TouchEventKind kind);

    // Drops queued events and all state (between tests, on a new session).
    static void Reset();

private:
    friend class InputSystem;
    // Starts a frame: clears the last frame's transitions and applies the queued events.
    static void BeginFrame();
};

}  // namespace Engine
