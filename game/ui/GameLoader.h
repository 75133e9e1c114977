#pragma once

#include <memory>
#include <vector>

#include "engine/math/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace Engine {
class AsyncOperation;
class Image;
class RectTransform;
class SceneManager;
class Texture;
namespace Publisher {
class IPublisherSdk;
}
}  // namespace Engine

namespace GameUI {

// The loading screen: loads the game scene in the background with its activation held back, lights a
// row of step marks as its progress passes them, and lets the game scene take over once the progress is
// full. The progress blends a designed time curve, run over a minimum loading time, with the publisher
// SDK's start-up: 0.25 of the SDK's progress plus 0.75 of the curve's, so the hand-over needs both the
// curve's end and a nearly started SDK.
class GameLoader : public Engine::Component {
public:
    // The game scene's build index.
    static constexpr int GameSceneIndex = 1;

    // From the loading scene's template.
    struct Settings {
        float minLoadingTime = 0.0f;            // seconds over which the curve runs
        Engine::RectTransform* background = nullptr;  // its width is the length of the scale
        Engine::AnimationCurve loadingCurve;    // normalised time -> the time share of the progress
        // The marks in the order they light, anchored at the background's left end, their x offsets from
        // that anchor running from 0 to the background's width.
        std::vector<Engine::Image*> steps;
        Engine::Texture* deactivatedStep = nullptr;  // the unlit look (the template sets it)
        Engine::Texture* activatedStep = nullptr;
    };
    void SetSettings(Settings settings) { _settings = std::move(settings); }

    // What the loading scene hands it before its first frame: where the game scene loads from and the SDK
    // whose start-up it waits for.
    void Bind(Engine::SceneManager& scenes, const Engine::Publisher::IPublisherSdk& sdk) {
        _scenes = &scenes;
        _sdk = &sdk;
    }

    // The last frame's progress, 0..1 (more while an overshooting curve overshoots).
    float Progress() const { return _progress; }
    // How many marks are lit.
    int LitSteps() const { return _index; }
    // The game scene's load, once started.
    const std::shared_ptr<Engine::AsyncOperation>& SceneLoading() const { return _sceneLoading; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Settings _settings;
    Engine::SceneManager* _scenes = nullptr;
    const Engine::Publisher::IPublisherSdk* _sdk = nullptr;
    std::shared_ptr<Engine::AsyncOperation> _sceneLoading;
    double _loadedAt = 0.0;
    int _index = 0;
    float _width = 0.0f;
    float _progress = 0.0f;
};

}  // namespace GameUI
