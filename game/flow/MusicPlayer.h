#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "game/flow/IMusicPlayer.h"

namespace Engine {
class AudioClip;
class AudioClipLoader;
class AudioSource;
}  // namespace Engine

namespace CoreMechanic {

// Loops the music clip on its own audio source, beside the sound player and kept across scene changes.
// Disabled at creation. The clip is a long one: it is loaded only when the music first starts, a few
// frames after Begin, and decoded a slice a frame, so it never holds up the first playable frame nor
// makes a frame hitch. A missing or broken music file is warned about once and the game goes on without
// music. The audio device pauses everything while the window or the page is not in focus, the music with
// it.
class MusicPlayer : public Engine::Component, public IMusicPlayer {
public:
    static constexpr std::string_view MusicClip = "Sounds/music";
    // Frames between Begin and the music's start: the first playable frame is drawn before the decoding.
    static constexpr int StartDelayFrames = 3;
    // Sample frames decoded per frame while loading: half a second of music at 32 kHz, a couple of
    // milliseconds of work.
    static constexpr int64_t DecodeFramesPerUpdate = 16384;

    MusicPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir);
    ~MusicPlayer() override;

    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool enabled) override;
    // The game is up: the music may start (when enabled) StartDelayFrames frames from now.
    void Begin();

    // The loop is sounding.
    bool IsPlaying() const;
    // The loaded clip, or null before the first start or when it could not be loaded.
    const Engine::AudioClip* clip() const { return _clip.get(); }

protected:
    void Update() override;

private:
    // Loads a slice more of the clip; true once it is whole or has failed.
    bool LoadStep();
    void Warn(const std::string& why);

    Engine::AudioSource& _audioSource;
    std::filesystem::path _soundsDir;
    std::unique_ptr<Engine::AudioClip> _clip;
    std::unique_ptr<Engine::AudioClipLoader> _loader;  // while loading
    bool _enabled = false;
    bool _begun = false;
    bool _loadFailed = false;
    bool _startPending = false;  // enabled since the last start (or stop)
    int _framesToStart = 0;
};

}  // namespace CoreMechanic
