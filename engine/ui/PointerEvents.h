#pragma once

#include <glm/vec2.hpp>

namespace Engine {

class Camera;
class GameObject;
class Graphic;

// What the EventSystem tells a handler about one pointer (a finger, or the mouse).
struct PointerEventData {
    int pointerId = 0;                 // the finger id of a touch; -1 for the left mouse button
    glm::vec2 position{0.0f};          // now, screen pixels from the bottom-left
    glm::vec2 delta{0.0f};             // since the previous frame
    glm::vec2 pressPosition{0.0f};     // where it went down
    Graphic* pointerCurrentRaycast = nullptr;  // the topmost raycast target under it now (may be null)
    Graphic* pointerPressRaycast = nullptr;    // the one it went down on (in the down event only)
    GameObject* pointerPress = nullptr;        // the object whose handler took the press
    // The camera that sees the canvas it went down on: null for a screen-space canvas, whose world
    // coordinates are screen pixels already. Pass it to RectTransform::ScreenPointToLocalPoint.
    Camera* pressEventCamera = nullptr;
    bool dragging = false;             // moved since it went down
};

// Handlers are components that also implement one or more of these. A pointer event goes to the first
// active, enabled component implementing the interface on the object of the topmost raycast-target
// graphic under the pointer, or else on the nearest ancestor that has one (so a press on a button's
// label reaches the button).
//
//   down   the pointer went down over it
//   up     the pointer that went down on it was released (wherever it is now)
//   click  released over the same handler it went down on (the press handler object, or the click
//          handler when nothing took the down)
//   drag   the pointer that went down on it moved while held (once per frame it moved)
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

}  // namespace Engine
