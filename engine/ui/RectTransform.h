#pragma once

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace Engine {

class Camera;

// The rectangle of a UI element, laid out in the rectangle of its parent (the RectTransform on the parent
// object; without one the parent rectangle is a point at the parent's origin).
//
//   anchorMin, anchorMax  corners of the anchor box, as fractions of the parent rectangle (0,0 its
//                         bottom-left, 1,1 its top-right); equal values anchor to a point
//   sizeDelta             size = sizeDelta + (anchorMax - anchorMin) * parent size
//   pivot                 the point of the rectangle (0..1 over it) at the object's local origin
//   anchoredPosition      the pivot's offset from the anchor reference point, the point of the anchor box
//                         at `pivot` fractions across it
//
// rect() is the rectangle in the object's own local XY plane: position -pivot * size, size as above.
// The object's Transform stays the truth for position: anchoredPosition is read back from its
// localPosition, so a tween of localPosition moves the element, and every setter here places
// localPosition x and y (z is kept) so that the two agree. Setters keep anchoredPosition (the element
// moves when its anchors or pivot move), and a change of this rectangle lays out the RectTransforms of
// the children again, each keeping its own anchoredPosition.
//
// Defaults: anchors and pivot at the centre (0.5, 0.5), sizeDelta 100 x 100.
class RectTransform : public Component {
public:
    const glm::vec2& anchorMin() const { return _anchorMin; }
    void SetAnchorMin(const glm::vec2& value);
    const glm::vec2& anchorMax() const { return _anchorMax; }
    void SetAnchorMax(const glm::vec2& value);
    const glm::vec2& pivot() const { return _pivot; }
    void SetPivot(const glm::vec2& value);
    const glm::vec2& sizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(const glm::vec2& value);
    glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(const glm::vec2& value);
    // Anchors on the parent's corners: the element covers its parent, `sizeDelta` larger (negative:
    // smaller) and moved by `anchoredPosition`.
    void StretchOverParent(const glm::vec2& sizeDelta = glm::vec2(0.0f),
                           const glm::vec2& anchoredPosition = glm::vec2(0.0f));

    // In the object's local coordinates.
    Rect rect() const;
    // The rectangle's corners, bottom-left, top-left, top-right, bottom-right: in local coordinates
    // (z = 0), and through the object's localToWorldMatrix.
    void GetLocalCorners(std::array<glm::vec3, 4>& corners) const;
    void GetWorldCorners(std::array<glm::vec3, 4>& corners) const;

    // The point of this element's local XY plane under a screen point (pixels, bottom-left origin), in its
    // local coordinates. `camera` null: the element is on a screen-space canvas, whose world space is
    // screen pixels; otherwise the camera's ray through the point meets the plane. False when the ray
    // runs along the plane or meets it behind the camera.
    bool ScreenPointToLocalPoint(const glm::vec2& screen, const Camera* camera, glm::vec2& local) const;
    // Whether that point lies inside rect() (edges included).
    bool ContainsScreenPoint(const glm::vec2& screen, const Camera* camera) const;

    // The RectTransform on the parent object, or null.
    RectTransform* parentRectTransform() const;

private:
    // The parent's rectangle in the parent's local space (the point at its origin without a parent rect).
    Rect ParentRect() const;
    Rect RectIn(const Rect& parent) const;
    glm::vec2 ReferencePointIn(const Rect& parent) const;
    // Runs `apply` (a change of this element's own values), keeping anchoredPosition, and lays out the
    // children when the rectangle changed.
    template <class Apply>
    void Change(Apply apply);
    // The parent's rectangle went from `before` to `after`: keep anchoredPosition, pass it on.
    void OnParentRectChanged(const Rect& before, const Rect& after);
    void OnRectChanged(const Rect& before, const Rect& after);
    void MoveBy(const glm::vec2& delta);

    glm::vec2 _anchorMin{0.5f, 0.5f};
    glm::vec2 _anchorMax{0.5f, 0.5f};
    glm::vec2 _pivot{0.5f, 0.5f};
    glm::vec2 _sizeDelta{100.0f, 100.0f};
};

}  // namespace Engine
