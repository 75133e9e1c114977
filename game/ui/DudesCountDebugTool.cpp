/*
 * Connects a slider to the config's dude limit. Open puts the current limit on the slider, then
 * each slider change is written to the config and shown in the caption.
 */
#include "game/ui/DudesCountDebugTool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Container.h"
#include "foundation/DudesConfig.h"
#include "game/ui/DebugSlider.h"

namespace GameUI {

void DudesCountDebugTool::Inject(Engine::Container& container) {
    DebugTool::Inject(container);
    if (auto* config = container.TryResolve<Configs::DudesConfig>()) {
        Construct(*config);
    }
}

void DudesCountDebugTool::Open() {
    if (_config == nullptr || slider == nullptr) {
        Engine::Log::Warning("DudesCountDebugTool: no dudes config or slider; the tool does nothing");
        return;
    }
    const int count = _config->MaxDudes();
    // Raising the upper bound to at least 1 keeps std::clamp's bounds in order: a max of 0 gives
    // the range 1 to 1.
    slider->SetSliderValues(std::clamp(count, 1, std::max(max, 1)), 1, std::max(max, 1));
    Show(count);
    // Subscribed after the slider is set up, so the clamped starting value is not written back to
    // the config.
    _subscription = slider->SliderValueChanged() += [this](int value) {
        _config->SetMaxDudes(value);
        Show(_config->MaxDudes());
    };
}

void DudesCountDebugTool::OnDestroy() {
    if (_subscription != 0 && slider != nullptr) {
        slider->SliderValueChanged() -= _subscription;
    }
}

void DudesCountDebugTool::Show(int count) { slider->SetText(caption + std::to_string(count)); }

}  // namespace GameUI
