#pragma once

#include "engine/core/Event.h"

namespace GameUI::Interfaces {

// The bar that fills as the waypoints of the level are visited.
class IProgressBar {
public:
    virtual ~IProgressBar() = default;

    // Raised first by Hide, before the panel leaves the scene.
    virtual Engine::Event<>& Closed() = 0;
    // How many waypoints the level has, and how many are visited.
    virtual void SetTarget(int target) = 0;
    virtual void SetProgress(int progress) = 0;
    // Raises Closed, then takes the panel out of the scene (at the end of the frame).
    virtual void Hide() = 0;
};

}  // namespace GameUI::Interfaces
