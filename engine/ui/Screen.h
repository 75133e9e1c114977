#pragma once

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"

namespace Engine {

// The screen the game is shown on: its size in pixels and the part of it that no notch, rounded corner
// or system bar covers (the safe area). Both are in pixels with the origin at the bottom-left corner.
//
// The size is the one the platform keeps current (the window or the headless target; Camera::ScreenSize).
// Desktop and headless runs have no cut-outs, so the safe area is the whole screen unless one was set
// (a phone's platform layer, or a test, sets it); a set area stays as set when the screen is resized,
// until ResetSafeArea.
class Screen {
public:
    static int width();
    static int height();
    static glm::vec2 size();
    // Sets the screen size (what the window or headless context does on a resize); at least 1 x 1.
    static void SetSize(int width, int height);

    static Rect safeArea();
    static void SetSafeArea(const Rect& area);
    // Back to the whole screen.
    static void ResetSafeArea();
};

}  // namespace Engine
