#include "game/ui/GameLoader.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/platform/SceneManager.h"
#include "engine/publisher/IPublisherSdk.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace GameUI {

void GameLoader::Awake() {
    // The loading scene is made and this wakes in the same moment: the curve's time starts here.
    _loadedAt = Engine::Time::time();
}

void GameLoader::Start() {
    if (_scenes == nullptr || _sdk == nullptr || _settings.background == nullptr) {
        throw std::logic_error("GameLoader: started without its scenes, SDK or background");
    }
    _sceneLoading = _scenes->LoadSceneAsync(GameSceneIndex);
    _sceneLoading->SetAllowSceneActivation(false);
    _width = _settings.background->rect().width;
}

void GameLoader::Update() {
    if (!_sceneLoading) {
        return;
    }
    const double t = Engine::Time::time() - _loadedAt;
    // No minimum time: the curve is at its end at once (rather than 0 / 0).
    const float x = _settings.minLoadingTime <= 0.0f || t > _settings.minLoadingTime
                        ? 1.0f
                        : static_cast<float>(t / _settings.minLoadingTime);
    const float c = _settings.loadingCurve.Evaluate(x);
    const float s = _sdk->InitializationProgress();
    _progress = (s * 0.5f + c * 1.5f) * 0.5f;

    // One mark a frame, however far the progress jumped.
    const auto count = static_cast<int>(_settings.steps.size());
    if (_index < count) {
        Engine::Image* step = _settings.steps[static_cast<size_t>(_index)];
        const float offset = step->rectTransform()->anchoredPosition().x;
        if (offset <= _progress * _width) {
            step->SetSprite(_settings.activatedStep);
            ++_index;
        }
    }
    if (std::fabs(_progress - 1.0f) < 0.01f) {
        _sceneLoading->SetAllowSceneActivation(true);
    }
}

}  // namespace GameUI
