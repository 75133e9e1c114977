#pragma once

#include "engine/core/Event.h"

namespace GameUI::Interfaces {

// The level HUD: the level number, the settings and restart buttons.
class ILevelUI {
public:
    virtual ~ILevelUI() = default;

    // Raised first by Hide, before the panel leaves the scene.
    virtual Engine::Event<>& Closed() = 0;
    virtual Engine::Event<>& RestartClicked() = 0;
    virtual void SetLevel(int level) = 0;
    virtual void SetRestartInteractable(bool interactable) = 0;
    // Raises Closed, then takes the panel out of the scene (at the end of the frame).
    virtual void Hide() = 0;
};

}  // namespace GameUI::Interfaces
