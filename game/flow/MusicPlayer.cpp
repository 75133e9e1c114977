/*
 * Starts a looping clip in steps driven by Update. A start needs both Begin and SetEnabled(true),
 * in either order; then a short countdown runs, LoadStep decodes one slice per frame, and the
 * finished clip is handed to the audio source. The clip is kept, so a later start skips the
 * loading.
 */
#include "game/flow/MusicPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "game/flow/SoundPlayer.h"

namespace CoreMechanic {

MusicPlayer::MusicPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir)
    : _audioSource(audioSource), _soundsDir(std::move(soundsDir)) {}

// Defined here because the unique_ptr members need their types complete, and the header only
// declares them.
MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::SetEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Disabling halfway through a load keeps the loader, so the next enabling carries on from the
    // slice reached.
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
    // With a delay of 3, three updates only count down and the fourth begins loading. The count
    // stands still while the music is disabled.
    if (_framesToStart > 0) {
        --_framesToStart;
        return;
    }
    if (!LoadStep()) {
        return;
    }
    // Cleared even when there is no clip, so a failed load is not tried again every frame.
    _startPending = false;
    if (!_clip) {
        return;
    }
    _audioSource.SetClip(_clip.get());
    _audioSource.SetLoop(true);
    _audioSource.Play();
}

void MusicPlayer::Warn(const std::string& why) {
    Engine::Log::Warning("MusicPlayer: " + why + "; playing on without music");
    _loadFailed = true;
    _loader.reset();
}

bool MusicPlayer::LoadStep() {
    if (_clip || _loadFailed) {
        return true;
    }
    if (!_loader) {
        const Tools::AssetFile file = SoundPlayer::FindClip(_soundsDir, MusicClip);
        if (file.Refused()) {
            Warn(file.RefusalMessage(std::string(MusicClip)));
            return true;
        }
        if (!file.exists) {
            Warn("no music file " + (_soundsDir / MusicClip).string() + ".wav or .ogg");
            return true;
        }
        try {
            _loader = std::make_unique<Engine::AudioClipLoader>(file.path.string());
        } catch (const std::exception& e) {
            Warn(e.what());
            return true;
        }
    }
    try {
        if (!_loader->Step(DecodeFramesPerUpdate)) {
            return false;
        }
        _clip = _loader->TakeClip();
    } catch (const std::exception& e) {
        Warn(e.what());
        return true;
    }
    _loader.reset();
    return true;
}

}  // namespace CoreMechanic
