#include "game/flow/ProjectInstaller.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/flow/DesktopHaptics.h"
#include "game/flow/MusicPlayer.h"
#include "game/flow/SoundPlayer.h"

namespace CoreMechanic {

ProjectInstaller::ProjectInstaller(Engine::Container& container, Engine::Scene& holder, Engine::PlayerPrefs& prefs,
                                   std::filesystem::path soundsDir)
    : _container(container), _holder(holder), _prefs(prefs), _soundsDir(std::move(soundsDir)) {}

void ProjectInstaller::InstallBindings() {
    _container.BindInstance<Engine::PlayerPrefs>(_prefs);
    // The haptics controller ignores every request until the start-up reads the player's setting.
    _container.BindLazyAs<DesktopHaptics, IVibrate>(
        [](Engine::Container&) { return std::make_unique<DesktopHaptics>(); });
    Engine::GameObject& object = _holder.CreateGameObject("SoundPlayer");
    auto& source = object.AddComponent<Engine::AudioSource>();
    auto& player = object.AddComponent<SoundPlayer>(source, _soundsDir);
    _container.BindInstance<SoundPlayer>(player);
    _container.BindInstance<ISoundPlayer>(player);
    // The music on a source of its own: the sound player's pitch changes must not reach it.
    Engine::GameObject& musicObject = _holder.CreateGameObject("MusicPlayer");
    auto& music = musicObject.AddComponent<MusicPlayer>(musicObject.AddComponent<Engine::AudioSource>(), _soundsDir);
    _container.BindInstance<MusicPlayer>(music);
    _container.BindInstance<IMusicPlayer>(music);
}

}  // namespace CoreMechanic
