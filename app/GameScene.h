#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/SceneManager.h"

namespace Configs {
class PaintingsConfig;
}

namespace Corvane::ScreenshotMaker {
class ScreenShotMaker;
}

namespace Engine {
class Container;
class PlayerLoop;
class RenderPipeline;
class Scene;
}  // namespace Engine

// The game scene, as the scene manager loads it. Loading reads the five configs and every painting's
// description, loads the pictures of the first painting and of the one the store goes on with (decoding,
// checking and uploading them a piece a step; the others load during play, the next one in the
// background), builds every template the game copies later once (so that broken data stops the start-up,
// not a level) and compiles the painter's shaders; the activation builds the camera and the installer,
// starts the level loop and readies the renderer.
// A failing step throws PaintingError (also for an unknown start painting), TemplateError, ConfigError or
// GraphicsError.
class GameScene : public Engine::LoadableScene {
public:
    struct Setup {
        Engine::PlayerLoop& loop;
        Engine::Container& project;
        std::filesystem::path assets;
        // Non-empty: the folder under <assets>/paintings that this run starts on; the configured order
        // goes on from there.
        std::string startPainting;
        Engine::RenderPipeline* pipeline = nullptr;  // none: a run without rendering
        bool developerTools = false;  // --dev: the F2 developer window in a release build too
        // Where F1's store screenshots go; empty: <data-dir>/screenshots. Set (--screenshots), the run
        // starts on the last configured painting when no startPainting is named.
        std::string screenshotsDir;
    };

    // The scene's container (its services), for developer tools that watch the game; once active.
    virtual Engine::Container& Services() = 0;
    virtual Engine::Scene& scene() = 0;
    // Once loaded.
    virtual const Configs::PaintingsConfig* paintingsConfig() const = 0;
    // The store screenshots' maker (F1), once active.
    virtual Corvane::ScreenshotMaker::ScreenShotMaker* screenShotMaker() const = 0;
};

std::unique_ptr<GameScene> MakeGameScene(const GameScene::Setup& setup);
