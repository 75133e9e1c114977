/*
 * Serves the screen size straight from Camera, so there is no second copy to keep in step, and
 * holds only the safe-area override itself.
 */
#include "engine/ui/Screen.h"

#include <optional>

#include "engine/render/Camera.h"

namespace Engine {

namespace {
std::optional<Rect> g_safeArea;  // set by the platform or a test; none: the whole screen
}  // namespace

int Screen::width() {
    return Camera::ScreenSize().x;
}

int Screen::height() {
    return Camera::ScreenSize().y;
}

glm::vec2 Screen::size() {
    return glm::vec2(Camera::ScreenSize());
}

void Screen::SetSize(int width, int height) {
    Camera::SetScreenSize(width, height);
}

Rect Screen::safeArea() {
    if (g_safeArea) {
        return *g_safeArea;
    }
    // Computed on each call, so without an override the area follows a resize at once.
    const glm::vec2 s = size();
    return Rect(0.0f, 0.0f, s.x, s.y);
}

void Screen::SetSafeArea(const Rect& area) {
    g_safeArea = area;
}

void Screen::ResetSafeArea() {
    g_safeArea.reset();
}

}  // namespace Engine
