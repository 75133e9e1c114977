/*
 * Turns a camera's transform, field of view and target size into matrices, and converts points
 * between world, viewport and screen coordinates. File-level state holds the enabled cameras and
 * the screen size with its optional override; OnEnable and OnDisable keep the list that main()
 * searches. Screen conversions go through viewport space. The projection matrix and the world
 * conversions share TanHalfFieldOfView() and aspect(), so a picked point matches the drawn
 * picture.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace Engine {

namespace {
std::vector<Camera*> g_cameras;  // enabled cameras, in enabling order
glm::ivec2 g_screen{540, 960};
std::optional<glm::ivec2> g_screenOverride;  // an off-screen capture at its own size
}  // namespace

// A camera marked main but not enabled is passed over, because only enabled cameras are in the
// list. An empty list gives null.
Camera* Camera::main() {
    for (Camera* c : g_cameras) {
        if (c->_isMain) {
            return c;
        }
    }
    return g_cameras.empty() ? nullptr : g_cameras.front();
}

void Camera::SetAsMain() {
    for (Camera* c : g_cameras) {
        c->_isMain = false;
    }
    _isMain = true;
}

void Camera::OnEnable() { g_cameras.push_back(this); }

void Camera::OnDisable() { std::erase(g_cameras, this); }

// A 0 x 0 size is stored as 1 x 1, so aspect() has no zero to divide by.
void Camera::SetScreenSize(int width, int height) { g_screen = {std::max(width, 1), std::max(height, 1)}; }
glm::ivec2 Camera::ScreenSize() { return g_screenOverride ? *g_screenOverride : g_screen; }

void Camera::OverrideScreenSize(std::optional<glm::ivec2> size) {
    if (size) {
        size = glm::ivec2(std::max(size->x, 1), std::max(size->y, 1));
    }
    g_screenOverride = size;
}
bool Camera::IsScreenSizeOverridden() { return g_screenOverride.has_value(); }

int Camera::pixelWidth() const { return _target ? std::max(_targetSize.x, 1) : ScreenSize().x; }
int Camera::pixelHeight() const { return _target ? std::max(_targetSize.y, 1) : ScreenSize().y; }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

glm::mat4 Camera::worldToCameraMatrix() const {
    // Camera space keeps the transform's axes: x right, y up, z forward.
    const Transform& t = transform();
    // The conjugate is the inverse only for a unit quaternion. The transform's scale plays no
    // part.
    const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(t.rotation()));
    return rotation * glm::translate(glm::mat4(1.0f), -t.position());
}

float Camera::TanHalfFieldOfView() const {
    const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    const float a = aspect();
    // At 60 degrees tanHalf is 0.577. With a fit aspect of 0.5625 and a target aspect of 0.45 it
    // becomes 0.722, and the half width 0.722 * 0.45 equals 0.577 * 0.5625.
    return _fitWidthAspect > 0.0f && a < _fitWidthAspect ? tanHalf * _fitWidthAspect / a : tanHalf;
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(2.0f * std::atan(TanHalfFieldOfView()), aspect(), _near, _far);
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
    return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
    // A point at distance v.z in front of the camera, through the viewport point.
    const float tanHalf = TanHalfFieldOfView();
    // Viewport 0..1 becomes -1..1, so 0.75 lies halfway from the centre to the right edge.
    const glm::vec3 local((v.x * 2.0f - 1.0f) * tanHalf * aspect() * v.z, (v.y * 2.0f - 1.0f) * tanHalf * v.z, v.z);
    return transform().position() + transform().rotation() * local;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const glm::vec3& v) const {
    // Starts on the near plane, like a tap on the glass.
    const glm::vec3 onNear = ViewportToWorldPoint({v.x, v.y, _near});
    // The direction is as long as the distance to the near plane point, so a near distance of 0
    // would leave it without length.
    return Ray(onNear, onNear - transform().position());
}

Ray Camera::ScreenPointToRay(const glm::vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec3 local = glm::conjugate(transform().rotation()) * (world - transform().position());
    const float tanHalf = TanHalfFieldOfView();
    // In the camera's own plane the division below has no usable result, so the centre with z 0 is
    // returned.
    if (std::abs(local.z) < 1e-8f) {
        return {0.5f, 0.5f, 0.0f};
    }
    // Behind the camera local.z is negative, which mirrors x and y; callers tell by the negative z
    // returned.
    const float x = local.x / (local.z * tanHalf * aspect());
    const float y = local.y / (local.z * tanHalf);
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, local.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

}  // namespace Engine
