#pragma once

#include "engine/core/Event.h"

namespace GameUI::Interfaces {

// The settings panel.
class ISettingsUI {
public:
    virtual ~ISettingsUI() = default;

    // Raised first by Hide, before the panel leaves the scene.
    virtual Engine::Event<>& Closed() = 0;
    // Raises Closed, then takes the panel out of the scene (at the end of the frame).
    virtual void Hide() = 0;
};

}  // namespace GameUI::Interfaces
