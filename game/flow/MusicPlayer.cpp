#include "game/flow/MusicPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "game/flow/SoundPlayer.h"

namespace CoreMechanic {

MusicPlayer::MusicPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir)
    : _audioSource(audioSource), _soundsDir(std::move(soundsDir)) {}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::SetEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _startPending = enabled;
    if (!enabled) {
        _audioSource.Stop();
    }
}

void MusicPlayer::Begin() {
    if (!_begun) {
        _begun = true;
        _framesToStart = StartDelayFrames;
    }
}

bool MusicPlayer::IsPlaying() const { return _audioSource.isPlaying(); }

void MusicPlayer::Update() {
    if (!_begun || !_startPending) {
        return;
    }
    if (_framesToStart > 0) {
        --_framesToStart;
        return;
    }
    _startPending = false;
    StartLoop();
}

void MusicPlayer::StartLoop() {
    if (!_clip && !_loadFailed) {
        const Tools::AssetFile file = SoundPlayer::FindClip(_soundsDir, MusicClip);
        if (file.Refused()) {
            Engine::Log::Warning("MusicPlayer: " + file.RefusalMessage(std::string(MusicClip)) +
                                 "; playing on without music");
        } else if (!file.exists) {
            Engine::Log::Warning("MusicPlayer: no music file " + (_soundsDir / MusicClip).string() +
                                 ".wav or .ogg; playing on without music");
        } else {
            try {
                _clip = Engine::AudioClip::Load(file.path.string());
            } catch (const std::exception& e) {
                Engine::Log::Warning(std::string("MusicPlayer: ") + e.what() + "; playing on without music");
            }
        }
        _loadFailed = !_clip;
    }
    if (!_clip) {
        return;
    }
    _audioSource.SetClip(_clip.get());
    _audioSource.SetLoop(true);
    _audioSource.Play();
}

}  // namespace CoreMechanic
