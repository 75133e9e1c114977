#pragma once

#include <memory>
#include <optional>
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
        // The configured paintings, loaded and checked, in configured order (owned by the caller).
        std::vector<Paintings::Painting*> paintings;
    };

    // "Vibration": 1 (or absent) means haptics on, anything else off.
    static constexpr const char* VibrationKey = "Vibration";

    GameInstaller(Engine::Container& container, Engine::Scene& scene, Engine::TemplateLibrary& templates,
                  Settings settings);
    ~GameInstaller();
    GameInstaller(const GameInstaller&) = delete;
    GameInstaller& operator=(const GameInstaller&) = delete;

    // Binds everything, then makes the eager services (the level loop and its whole graph among them).
    // Throws std::invalid_argument when a setting is missing.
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

    Engine::Container& _container;
    Engine::Scene& _scene;
    Engine::TemplateLibrary& _templates;
    Settings _settings;
    Engine::CancellationToken _sceneToken;
};

}  // namespace CoreMechanic
