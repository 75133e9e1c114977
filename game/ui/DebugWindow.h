#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class Button;
class RectTransform;
}  // namespace Engine

namespace GameUI {

class DebugTool;

// The developer window: a dimmed backdrop with a card of developer tools. In a player's game it removes
// itself in its first frame, raising nothing. With the developer tools on it stays until it is hidden: by
// a press on its own area (the backdrop; the card keeps its presses), its close button, or Hide.
class DebugWindow final : public Engine::Component, public Engine::IPointerDownHandler {
public:
    // Template data.
    Engine::RectTransform* background = nullptr;
    std::vector<DebugTool*> tools;
    std::vector<Engine::Button*> toolButtons;  // the tools' own action buttons
    Engine::Button* closeButton = nullptr;

    Engine::Event<>& Closed() { return _closed; }
    // Raises Closed, then removes the window from the scene (at the end of the frame).
    void Hide();

    void Inject(Engine::Container& container) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Event<> _closed;
    bool _developerTools = false;
    Engine::Event<>::Id _closeSubscription = 0;
};

// Put on a part of a panel whose presses should stop there (the developer window's card), so they do not
// reach the panel's own press handler above it.
class DebugPressCatcher final : public Engine::Component, public Engine::IPointerDownHandler {
public:
    void OnPointerDown(Engine::PointerEventData&) override {}
};

}  // namespace GameUI
