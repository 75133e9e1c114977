/*
 * Turns a queue of raw events into the button, mouse and touch state of one frame. The Post
 * functions only append to the queue; BeginFrame clears the last frame's transitions, then applies
 * events from the front until one is refused. That event and those behind it stay queued for the
 * next frame, which keeps their order. Queue and results share one static State, which the getters
 * read without changing it.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

namespace {

// held lasts from frame to frame, while down and up are cleared by each BeginFrame.
struct Button {
    bool held = false;
    bool down = false;  // this frame
    bool up = false;    // this frame
};

// atFrameStart is the position before this frame's events, the base for both the Moved phase and
// the delta in GetTouch.
struct Finger {
    int id;
    glm::vec2 position;
    glm::vec2 atFrameStart;
    TouchPhase phase;
};

// One layout serves all event types; the Post functions put fillers in the fields a type does not
// use.
struct RawEvent {
    enum class Type { MouseMove, MouseButton, Key, Touch } type;
    int code;  // button, key or finger id
    glm::vec2 position;
    bool down;
    TouchEventKind touch;
};

struct State {
    std::vector<RawEvent> queue;
    Button mouse[Input::MouseButtonCount];
    Button keys[KeyCodeCount];
    glm::vec2 mousePosition{0.0f};
    std::vector<Finger> fingers;
};

State& S() {
    static State state;
    return state;
}

// The key value indexes State::keys, so the upper bound guards the array; 0 is turned away as
// well.
bool ValidKey(KeyCode key) {
    const int k = static_cast<int>(key);
    return k > 0 && k < KeyCodeCount;
}

bool ValidButton(int button) {
    return button >= 0 && button < Input::MouseButtonCount;
}

bool Finished(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Returns false when the press or release would undo one made earlier in this frame.
bool ApplyButton(Button& b, bool down) {
    if (down) {
        if (b.held) {
            return true;  // key repeat, or a driver that reports twice
        }
        // Released earlier in this frame: for a held key, a queued release and press show up in
        // this frame and down in the next.
        if (b.up) {
            return false;
        }
        b.held = b.down = true;
    } else {
        // A release without a press changes nothing, but returns true so that it leaves the queue.
        if (!b.held) {
            return true;
        }
        if (b.down) {
            return false;
        }
        b.held = false;
        b.up = true;
    }
    return true;
}

// Returns false, like ApplyButton, when the event has to wait. A finished finger stays in the list
// until the next BeginFrame, so a known id may belong to a touch that is already over.
bool ApplyTouch(State& s, const RawEvent& e) {
    auto finger =
        std::find_if(s.fingers.begin(), s.fingers.end(), [&](const Finger& f) { return f.id == e.code; });
    const bool known = finger != s.fingers.end();
    switch (e.touch) {
        case TouchEventKind::Down:
            if (!known) {
                s.fingers.push_back({e.code, e.position, e.position, TouchPhase::Began});
                return true;
            }
            if (Finished(finger->phase)) {
                return false;  // the same finger id again: let this frame show the end first
            }
            finger->position = e.position;  // a repeated down counts as a move
            return true;
        case TouchEventKind::Move:
            // Only the position changes here; BeginFrame sets the Moved phase once the queue has
            // been worked through.
            if (known && !Finished(finger->phase)) {
                finger->position = e.position;
            }
            return true;
        case TouchEventKind::Up:
        case TouchEventKind::Cancel:
            if (!known || Finished(finger->phase)) {
                return true;
            }
            // Only a new touch has to wait. A finger from an earlier frame is still Stationary at
            // this point, even after a move, so it can end at once.
            if (finger->phase == TouchPhase::Began) {
                return false;  // this frame shows the touch beginning; it ends in the next
            }
            finger->position = e.position;
            finger->phase = e.touch == TouchEventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            return true;
    }
    return true;
}

bool Apply(State& s, const RawEvent& e) {
    switch (e.type) {
        case RawEvent::Type::MouseMove:
            s.mousePosition = e.position;
            return true;
        case RawEvent::Type::MouseButton:
            // The code is used as an index unchecked, because PostMouseButton and PostKey queue
            // only valid ones.
            return ApplyButton(s.mouse[e.code], e.down);
        case RawEvent::Type::Key:
            return ApplyButton(s.keys[e.code], e.down);
        case RawEvent::Type::Touch:
            return ApplyTouch(s, e);
    }
    return true;
}

}  // namespace

void Input::BeginFrame() {
    State& s = S();
    for (Button& b : s.mouse) {
        b.down = b.up = false;
    }
    for (Button& b : s.keys) {
        b.down = b.up = false;
    }
    // Must come before the phases are reset below, or ended touches would turn Stationary and stay
    // on the screen.
    std::erase_if(s.fingers, [](const Finger& f) { return Finished(f.phase); });
    for (Finger& f : s.fingers) {
        f.atFrameStart = f.position;
        f.phase = TouchPhase::Stationary;
    }
    size_t applied = 0;
    // With the transitions cleared above, the first event is never refused, so a non-empty queue
    // shrinks by at least one each frame. Press, release, move of one button: the press is applied
    // now, the other two in the next frame.
    while (applied < s.queue.size() && Apply(s, s.queue[applied])) {
        ++applied;
    }
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(applied));
    for (Finger& f : s.fingers) {
        // Compares only the net movement, so a finger that returns to its starting point within
        // the frame stays Stationary. Began, Ended and Canceled are left as they are.
        if (f.phase == TouchPhase::Stationary && f.position != f.atFrameStart) {
            f.phase = TouchPhase::Moved;
        }
    }
}

int Input::touchCount() {
    return static_cast<int>(S().fingers.size());
}

Touch Input::GetTouch(int index) {
    const auto& fingers = S().fingers;
    if (index < 0 || index >= static_cast<int>(fingers.size())) {
        throw std::out_of_range("touch " + std::to_string(index) + " asked for, but " +
                                std::to_string(fingers.size()) + " on the screen");
    }
    const Finger& f = fingers[static_cast<size_t>(index)];
    // A touch that began this frame has no history, so no delta, even if it moved since going down.
    const glm::vec2 delta = f.phase == TouchPhase::Began ? glm::vec2(0.0f) : f.position - f.atFrameStart;
    return Touch{f.id, f.position, delta, f.phase};
}

bool Input::GetMouseButtonDown(int button) {
    // The range check comes first and short-circuits, so a bad button never reaches the array.
    return ValidButton(button) && S().mouse[button].down;
}
bool Input::GetMouseButton(int button) {
    return ValidButton(button) && S().mouse[button].held;
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && S().mouse[button].up;
}
glm::vec3 Input::mousePosition() {
    return {S().mousePosition, 0.0f};
}

bool Input::GetKeyDown(KeyCode key) {
    return ValidKey(key) && S().keys[static_cast<int>(key)].down;
}
bool Input::GetKey(KeyCode key) {
    return ValidKey(key) && S().keys[static_cast<int>(key)].held;
}
bool Input::GetKeyUp(KeyCode key) {
    return ValidKey(key) && S().keys[static_cast<int>(key)].up;
}

bool Input::anyKey() {
    const State& s = S();
    return std::any_of(std::begin(s.keys), std::end(s.keys), [](const Button& b) { return b.held; }) ||
           std::any_of(std::begin(s.mouse), std::end(s.mouse), [](const Button& b) { return b.held; });
}

// Touches do not count here, nor do repeats of a key already held, since ApplyButton leaves down
// unset for them.
bool Input::anyKeyDown() {
    const State& s = S();
    return std::any_of(std::begin(s.keys), std::end(s.keys), [](const Button& b) { return b.down; }) ||
           std::any_of(std::begin(s.mouse), std::end(s.mouse), [](const Button& b) { return b.down; });
}

void Input::PostMouseMove(float x, float y) {
    S().queue.push_back({RawEvent::Type::MouseMove, 0, {x, y}, false, TouchEventKind::Move});
}

void Input::PostMouseButton(int button, bool down) {
    if (ValidButton(button)) {
        S().queue.push_back({RawEvent::Type::MouseButton, button, {0.0f, 0.0f}, down, TouchEventKind::Move});
    }
}

void Input::PostKey(KeyCode key, bool down) {
    if (ValidKey(key)) {
        S().queue.push_back(
            {RawEvent::Type::Key, static_cast<int>(key), {0.0f, 0.0f}, down, TouchEventKind::Move});
    }
}

// Finger ids are not checked: they are matched by value in ApplyTouch and never used as an index.
void Input::PostTouch(int fingerId, float x, float y, TouchEventKind kind) {
    S().queue.push_back({RawEvent::Type::Touch, fingerId, {x, y}, false, kind});
}

void Input::Reset() {
    // Held buttons are dropped without an up transition, and a release that arrives later is
    // ignored because nothing is held.
    S() = State{};
}

}  // namespace Engine
