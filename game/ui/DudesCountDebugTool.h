#pragma once

#include <string>

#include "engine/core/Event.h"
#include "game/ui/DebugTool.h"

namespace Configs {
class DudesConfig;
}

namespace GameUI {

class DebugSlider;

// Edits how many dudes may walk at once (DudesConfig's MaxDudes) for the rest of the run; nothing is
// stored, the next start reads the file's value again. The slider runs from 1 to `max` and its caption
// shows `caption` followed by the number.
class DudesCountDebugTool final : public DebugTool {
public:
    // Template data.
    DebugSlider* slider = nullptr;
    std::string caption;
    int max = 1;

    void Inject(Engine::Container& container) override;
    void Construct(Configs::DudesConfig& config) { _config = &config; }

protected:
    void Open() override;
    void OnDestroy() override;

private:
    void Show(int count);

    Configs::DudesConfig* _config = nullptr;
    Engine::Event<int>::Id _subscription = 0;
};

}  // namespace GameUI
