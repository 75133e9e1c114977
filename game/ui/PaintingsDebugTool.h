#pragma once

#include "engine/core/Event.h"
#include "game/ui/DebugTool.h"

namespace Engine {
class Button;
}

namespace GameUI {

class DebugSlider;
class IDebugLevelControl;

// Picks a painting of the order the game serves them in (the slider shows its name) and goes there: the
// play button ends the current level as a restart does and the next level starts on the chosen painting.
class PaintingsDebugTool final : public DebugTool {
public:
    // Template data.
    DebugSlider* slider = nullptr;
    Engine::Button* playButton = nullptr;

    void Inject(Engine::Container& container) override;
    void Construct(IDebugLevelControl& levels) { _levels = &levels; }

    int chosen() const { return _chosen; }
    // Goes to the chosen painting.
    void Play();

protected:
    void Open() override;
    void OnDestroy() override;

private:
    void Show(int index);

    IDebugLevelControl* _levels = nullptr;
    int _chosen = 0;
    Engine::Event<int>::Id _sliderSubscription = 0;
    Engine::Event<>::Id _playSubscription = 0;
};

}  // namespace GameUI
