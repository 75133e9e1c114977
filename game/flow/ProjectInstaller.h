#pragma once

#include <filesystem>

namespace Engine {
class Container;
class PlayerPrefs;
class Scene;
}  // namespace Engine

namespace CoreMechanic {

// The services that live for the whole run, in the parent of every scene container: the player store,
// haptics and sound.
class ProjectInstaller {
public:
    // `holder` is the scene whose objects outlive the game scenes (the sound player's object lives there).
    ProjectInstaller(Engine::Container& container, Engine::Scene& holder, Engine::PlayerPrefs& prefs,
                     std::filesystem::path soundsDir);

    void InstallBindings();

private:
    Engine::Container& _container;
    Engine::Scene& _holder;
    Engine::PlayerPrefs& _prefs;
    std::filesystem::path _soundsDir;
};

}  // namespace CoreMechanic
