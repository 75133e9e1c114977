#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "game/paintings/PainterShaders.h"

namespace Configs {
class BombsConfig;
class DudesConfig;
class EnvironmentConfig;
class PaintingsConfig;
class UIConfig;
}  // namespace Configs

namespace Engine {
class Camera;
class Container;
class PlayerPrefs;
class Scene;
class TemplateLibrary;
}  // namespace Engine

namespace CoreMechanic {

namespace Paintings {
class Painting;
}

// The game scene's composition root and start-up hook: binds the configs, the scene's tools and every
// game service into the scene container (a child of the project container), makes the eager ones, then
// Initialize starts the level loop under the scene's token.
class GameInstaller {
public:
    struct Settings {
        std::optional<Paintings::PainterShaders> painterShaders;
        Engine::Camera* mainCamera = nullptr;
        Configs::EnvironmentConfig* environmentConfig = nullptr;
        Configs::PaintingsConfig* paintingsConfig = nullptr;
        Configs::DudesConfig* dudesConfig = nullptr;
        Configs::BombsConfig* bombsConfig = nullptr;
        Configs::UIConfig* uiConfig = nullptr;
        // The configured paintings, loaded and checked, in the order to play them (owned by the caller).
        std::vector<Paintings::Painting*> paintings;
        // The template of the ground the dudes and bombs walk on (made when the bindings are installed).
        std::string groundTemplate;
    };

    // "Vibration": 1 (or absent) means haptics on, anything else off.
    static constexpr const char* VibrationKey = "Vibration";

    GameInstaller(Engine::Container& container, Engine::Scene& scene, Engine::TemplateLibrary& templates,
                  Settings settings);
    ~GameInstaller();
    GameInstaller(const GameInstaller&) = delete;
    GameInstaller& operator=(const GameInstaller&) = delete;

    // Installs the effects, makes the ground, binds everything, then makes the eager services (the level
    // loop and its whole graph among them). Throws std::invalid_argument when a setting is missing and
    // Engine::TemplateError for a broken template.
    void InstallBindings();
    // The start-up: haptics from the player's setting, the UI root, and the level loop (not awaited).
    void Initialize();

    // Haptics as the stored setting says.
    static bool VibrationEnabled(const Engine::PlayerPrefs& prefs);

    Engine::CancellationToken sceneToken() const { return _sceneToken; }

private:
    void BindConfigs();
    void BindTools();
    void BindServices();
    // Each won painting's picture goes into the gallery folder of the data directory.
    void KeepWonPaintings();

    Engine::Container& _container;
    Engine::Scene& _scene;
    Engine::TemplateLibrary& _templates;
    Settings _settings;
    Engine::CancellationToken _sceneToken;
};

}  // namespace CoreMechanic
