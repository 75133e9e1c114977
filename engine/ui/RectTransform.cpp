/*
 * Works out a UI element's rectangle from its anchors, pivot and sizeDelta against the parent's
 * rectangle, and keeps localPosition in step with them. No rectangle is stored: rect() goes
 * through ParentRect to the parent's own rect(), so a call walks up the hierarchy. The anchor,
 * pivot and size setters run through Change, which shifts the position and then passes the old and
 * new rectangles down to the children. Screen points are placed by taking a ray into local space
 * and meeting it with the z = 0 plane.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include <glm/matrix.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {

RectTransform* RectTransform::parentRectTransform() const {
    const Transform* parent = transform().parent();
    return parent != nullptr ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    const RectTransform* parent = parentRectTransform();
    return parent != nullptr ? parent->rect() : Rect();
}

Rect RectTransform::RectIn(const Rect& parent) const {
    // With anchors 0,0 and 1,1, sizeDelta -20,-20 and a 400 x 300 parent, the size is 380 x 280; a
    // centred pivot then puts min at -190,-140.
    const glm::vec2 size = _sizeDelta + (_anchorMax - _anchorMin) * parent.size();
    const glm::vec2 min = -_pivot * size;
    return Rect(min.x, min.y, size.x, size.y);
}

glm::vec2 RectTransform::ReferencePointIn(const Rect& parent) const {
    // With both anchors at 1,1 in a 400 x 300 parent centred on its origin, this gives 200,150:
    // anchoredPosition then counts from the top-right corner.
    const glm::vec2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
    return parent.min() + anchor * parent.size();
}

Rect RectTransform::rect() const {
    return RectIn(ParentRect());
}

glm::vec2 RectTransform::anchoredPosition() const {
    return glm::vec2(transform().localPosition()) - ReferencePointIn(ParentRect());
}

void RectTransform::SetAnchoredPosition(const glm::vec2& value) {
    const glm::vec2 position = ReferencePointIn(ParentRect()) + value;
    const glm::vec3& local = transform().localPosition();
    transform().SetLocalPosition({position.x, position.y, local.z});
}

void RectTransform::StretchOverParent(const glm::vec2& sizeDelta, const glm::vec2& anchoredPosition) {
    SetAnchorMin(glm::vec2(0.0f));
    SetAnchorMax(glm::vec2(1.0f));
    SetSizeDelta(sizeDelta);
    // Comes after the anchors, because the reference point it adds to is computed from them.
    SetAnchoredPosition(anchoredPosition);
}

void RectTransform::MoveBy(const glm::vec2& delta) {
    // Only moved when the reference point moved, so repeated size changes never drift the position
    // through rounding.
    if (delta.x != 0.0f || delta.y != 0.0f) {
        const glm::vec3& local = transform().localPosition();
        transform().SetLocalPosition({local.x + delta.x, local.y + delta.y, local.z});
    }
}

template <class Apply>
void RectTransform::Change(Apply apply) {
    // The old reference point and rectangle have to be taken before apply() overwrites the fields
    // they come from. The parent's rectangle does not depend on this element, so one copy serves
    // both sides.
    const Rect parent = ParentRect();
    const glm::vec2 referenceBefore = ReferencePointIn(parent);
    const Rect before = RectIn(parent);
    apply();
    MoveBy(ReferencePointIn(parent) - referenceBefore);
    OnRectChanged(before, RectIn(parent));
}

void RectTransform::OnParentRectChanged(const Rect& before, const Rect& after) {
    // ParentRect() already yields the new rectangle by now, so the old layout can only be rebuilt
    // from `before`.
    const Rect mineBefore = RectIn(before);
    MoveBy(ReferencePointIn(after) - ReferencePointIn(before));
    OnRectChanged(mineBefore, RectIn(after));
}

void RectTransform::OnRectChanged(const Rect& before, const Rect& after) {
    // An unchanged rectangle ends the walk here, since the layout below depends on nothing else of
    // this element.
    if (before == after) {
        return;
    }
    for (Transform* child : transform().children()) {
        if (RectTransform* r = child->gameObject().GetComponent<RectTransform>()) {
            r->OnParentRectChanged(before, after);
        }
    }
}

void RectTransform::SetAnchorMin(const glm::vec2& value) {
    Change([&] { _anchorMin = value; });
}

void RectTransform::SetAnchorMax(const glm::vec2& value) {
    Change([&] { _anchorMax = value; });
}

void RectTransform::SetPivot(const glm::vec2& value) {
    Change([&] { _pivot = value; });
}

void RectTransform::SetSizeDelta(const glm::vec2& value) {
    Change([&] { _sizeDelta = value; });
}

void RectTransform::GetLocalCorners(std::array<glm::vec3, 4>& corners) const {
    const Rect r = rect();
    corners = {glm::vec3(r.xMin(), r.yMin(), 0.0f), glm::vec3(r.xMin(), r.yMax(), 0.0f),
               glm::vec3(r.xMax(), r.yMax(), 0.0f), glm::vec3(r.xMax(), r.yMin(), 0.0f)};
}

void RectTransform::GetWorldCorners(std::array<glm::vec3, 4>& corners) const {
    GetLocalCorners(corners);
    for (glm::vec3& c : corners) {
        c = transform().TransformPoint(c);
    }
}

bool RectTransform::ScreenPointToLocalPoint(const glm::vec2& screen, const Camera* camera, glm::vec2& local) const {
    const glm::mat4 worldToLocal = glm::inverse(transform().localToWorldMatrix());
    glm::vec3 origin;
    glm::vec3 direction;
    if (camera == nullptr) {
        origin = glm::vec3(screen, -1.0f);
        direction = glm::vec3(0.0f, 0.0f, 1.0f);
    } else {
        const Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0.0f});
        origin = ray.origin;
        direction = ray.direction;
    }
    const glm::vec3 o(worldToLocal * glm::vec4(origin, 1.0f));
    // w = 0 keeps the translation out of the direction. It is not normalised, so t means the same
    // distance along the ray in world and local space.
    const glm::vec3 d(worldToLocal * glm::vec4(direction, 0.0f));
    if (std::abs(d.z) < 1e-9f) {
        return false;
    }
    const float t = -o.z / d.z;
    // Without a camera a negative t is fine: the ray starts at z = -1 only by convention, and an
    // element may lie in front of that.
    if (camera != nullptr && t < 0.0f) {
        return false;
    }
    local = glm::vec2(o + t * d);
    return true;
}

bool RectTransform::ContainsScreenPoint(const glm::vec2& screen, const Camera* camera) const {
    glm::vec2 p;
    if (!ScreenPointToLocalPoint(screen, camera, p)) {
        return false;
    }
    const Rect r = rect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

}  // namespace Engine
