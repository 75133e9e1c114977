/*
 * Lets a slider pick a painting index and a button start that painting. Injection supplies the
 * level control, Open sets the slider from the current painting and subscribes, and the slider's
 * handler keeps _chosen for Play to use. OnDestroy takes back the subscriptions that Open made.
 */
#include "game/ui/PaintingsDebugTool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "game/ui/DebugLevelControl.h"
#include "game/ui/DebugSlider.h"
#include "game/ui/DebugWindow.h"

namespace GameUI {

void PaintingsDebugTool::Inject(Engine::Container& container) {
    DebugTool::Inject(container);
    if (auto* levels = container.TryResolve<IDebugLevelControl>()) {
        Construct(*levels);
    }
}

void PaintingsDebugTool::Open() {
    if (_levels == nullptr || slider == nullptr) {
        Engine::Log::Warning("PaintingsDebugTool: no level control or slider; the tool does nothing");
        return;
    }
    // An empty order gives max(-1, 0) = 0, so the clamp below still has a valid range; five
    // paintings give 0 to 4.
    const int last = std::max(_levels->PaintingCount() - 1, 0);
    _chosen = std::clamp(_levels->CurrentPainting(), 0, last);
    slider->SetSliderValues(_chosen, 0, last);
    Show(_chosen);
    _sliderSubscription = slider->SliderValueChanged() += [this](int index) {
        _chosen = index;
        Show(index);
    };
    if (playButton != nullptr) {
        _playSubscription = playButton->onClick() += [this] { Play(); };
    }
}

void PaintingsDebugTool::OnDestroy() {
    // An id of 0 means Open never subscribed, which is also the case when it returned early for a
    // null slider.
    if (_sliderSubscription != 0) {
        slider->SliderValueChanged() -= _sliderSubscription;
    }
    if (_playSubscription != 0) {
        playButton->onClick() -= _playSubscription;
    }
}

void PaintingsDebugTool::Play() {
    if (_levels == nullptr) {
        return;
    }
    // The order may have moved on (a cycle ended) since the window opened.
    if (_chosen >= 0 && _chosen < _levels->PaintingCount()) {
        _levels->PlayPainting(_chosen);
        // Out of the way of the painting it goes to.
        for (Engine::Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
            // Only the nearest DebugWindow among the ancestors is hidden.
            if (auto* window = t->gameObject().GetComponent<DebugWindow>()) {
                window->Hide();
                break;
            }
        }
    }
}

void PaintingsDebugTool::Show(int index) {
    slider->SetText(_levels->PaintingName(index));
}

}  // namespace GameUI
