#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Configs {
class BombsConfig;
class DudesConfig;
class EnvironmentConfig;
class PaintingsConfig;
class UIConfig;
}  // namespace Configs

namespace Engine {
class Container;
class PlayerPrefs;
class Scene;
}  // namespace Engine

// The configs the game scene is built from (loaded and checked before).
struct GameConfigs {
    Configs::DudesConfig& dudes;
    Configs::BombsConfig& bombs;
    Configs::PaintingsConfig& paintings;
    Configs::EnvironmentConfig& environment;
    Configs::UIConfig& ui;
};

// The running game scene: its container, installer, templates and paintings. Destroy it before the scene
// and the project container, after the frame loop has dropped its suspended tasks.
class GameScene {
public:
    virtual ~GameScene() = default;
    // The scene's container (its services), for developer tools that watch the game.
    virtual Engine::Container& Services() = 0;
};

// Loads the paintings, builds the scene's camera and debug aids, installs the game's services into a
// container under `project`, checks the dude and bomb templates and starts the level loop. A non-empty
// `startPainting` names the folder under <assets>/paintings that this run starts on; the configured order
// goes on from there. Throws PaintingError (also for an unknown `startPainting`), TemplateError,
// ConfigError or GraphicsError on bad assets.
std::unique_ptr<GameScene> StartGameScene(Engine::Scene& scene, Engine::Container& project,
                                          const std::filesystem::path& assets, const GameConfigs& configs,
                                          const std::string& startPainting = {});
