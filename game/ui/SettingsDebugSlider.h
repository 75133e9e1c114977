#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/ui/Interfaces/ISettingsUI.h"

namespace Engine {
class Button;
}

namespace GameUI {

class CustomToggle;

// The development variant of the settings panel: it closes itself in its first frame (Closed raised, the
// panel removed), so a debug build's settings button only spins. Its fields are template data that the
// code does not read.
class SettingsDebugSlider final : public Engine::Component, public Interfaces::ISettingsUI {
public:
    CustomToggle* vibration = nullptr;
    Engine::Button* debugButton = nullptr;
    float time = 0.0f;
    float delay = 0.0f;

    Engine::Event<>& Closed() override { return _closed; }
    void Hide() override;

protected:
    void Start() override { Hide(); }

private:
    Engine::Event<> _closed;
};

}  // namespace GameUI
