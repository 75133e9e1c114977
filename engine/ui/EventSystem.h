#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/PlayerLoop.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class Camera;
class GameObject;
class Graphic;

// Routes pointer input to the UI: each frame it reads the touches (and the left mouse button while no
// finger is down) from Input and sends presses, drags and releases to the handlers (PointerEvents.h) of
// the topmost raycast-target graphic under each pointer.
//
// Raycast: screen-space canvases lie above world-space ones; among canvases of one kind a higher sorting
// order is on top (equal orders: the later enabled); within a canvas, later in the draw order (children
// after their parent, later siblings after earlier) is on top. A graphic is hit when it is active and
// enabled, is a raycast target, and the point falls inside its RectTransform's rect and inside every
// RectMask2D above it. A world-space canvas is hit through its world camera (else the main camera, if
// that sees the canvas's layer).
//
// This is apart from the game's world input: Input still hands every touch to whoever reads it (the
// game's MobileInput sees presses on buttons too); the EventSystem only adds the UI's reactions.
//
// One per frame loop; it steps in the Update phase at UpdateOrder, after the components' Start and
// Update (so a panel made last frame has connected its buttons) and before the Update-timed tasks.
class EventSystem {
public:
    static constexpr int UpdateOrder = 50;

    explicit EventSystem(PlayerLoop& loop);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The live event system, or null.
    static EventSystem* current();

    // Off: no events are sent; pointers held are let go without their up or click.
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    // The topmost raycast-target graphic under a screen point (pixels, bottom-left origin), or null.
    // `camera` (optional) receives the camera that sees it (null for a screen-space canvas).
    static Graphic* Raycast(const glm::vec2& screenPoint, Camera** camera = nullptr);
    // Whether a pointer is over a raycast-target graphic now.
    static bool IsPointerOverUI(const glm::vec2& screenPoint) { return Raycast(screenPoint) != nullptr; }

    // Sends this frame's pointer events (the loop calls it).
    void Step();

private:
    struct Pointer {
        int id = 0;
        PointerEventData data;
        GameObject* press = nullptr;  // the object whose down (or click) handler took the press
        GameObject* drag = nullptr;   // the object whose drag handler follows it
        CancellationTokenRegistration pressGone;  // clear those when their objects are destroyed
        CancellationTokenRegistration dragGone;
        bool seen = false;
    };
    void Down(int id, const glm::vec2& position);
    void Move(Pointer& pointer, const glm::vec2& position);
    // Released: up to the press object and, unless cancelled, click when over the same handler.
    void Up(Pointer& pointer, const glm::vec2& position, bool click);
    Pointer* Find(int id);
    void Forget(const Pointer& pointer);
    // Lets every pointer go without events.
    void ForgetAll();

    PlayerLoop& _loop;
    PlayerLoop::SystemId _system;
    bool _enabled = true;
    // Removes the pointers `gone` picks; their objects are kept, emptied, for the next presses.
    template <class Gone>
    void Retire(Gone gone);

    std::vector<std::unique_ptr<Pointer>> _pointers;
    std::vector<std::unique_ptr<Pointer>> _spare;
};

}  // namespace Engine
