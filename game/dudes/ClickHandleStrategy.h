#pragma once

#include <cstdint>

namespace CoreMechanic::Dudes {

// What a tapped thing asks the game to do with the blob it stands on.
enum class ClickHandleStrategy : int32_t {
    None = 0,       // nothing happens
    PaintBlob = 1,  // paint the blob in the thing's colour and mark its waypoint visited
    ClearBlob = 2,  // wash the blob white and return its waypoint to not visited
};

}  // namespace CoreMechanic::Dudes
