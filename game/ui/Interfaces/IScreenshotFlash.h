#pragma once

#include "engine/core/Event.h"

namespace GameUI::Interfaces {

// A white flash over the screen, as when a photo is taken.
class IScreenshotFlash {
public:
    virtual ~IScreenshotFlash() = default;

    // Raised first by Hide, before the panel leaves the scene.
    virtual Engine::Event<>& Closed() = 0;
    virtual void Flash(float time) = 0;
    // Raises Closed, then takes the panel out of the scene (at the end of the frame).
    virtual void Hide() = 0;
};

}  // namespace GameUI::Interfaces
