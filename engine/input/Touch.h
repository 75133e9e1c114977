#pragma once

#include <glm/vec2.hpp>

namespace Engine {

// Where a finger is in its life, as seen in the current frame.
enum class TouchPhase {
    Began,       // went down this frame
    Moved,       // held, and moved this frame
    Stationary,  // held, and did not move this frame
    Ended,       // lifted this frame; gone next frame
    Canceled,    // the system took it away this frame (a call, a gesture); gone next frame
};

// What a raw touch event from a driver says happened.
enum class TouchEventKind { Down, Move, Up, Cancel };

// One finger on the screen in the current frame. Positions are pixels from the bottom-left corner.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // since the previous frame; zero in the frame it began
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace Engine
