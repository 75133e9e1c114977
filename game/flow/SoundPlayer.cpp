/*
 * Plays named clips on one audio source with a small random change of pitch. Playing and
 * preloading both go through Clip, which looks in the cache first, then on disk, and stores the
 * result even when it is null. The enabled flag gates playing but not preloading, so clips can be
 * loaded while sound is off.
 */
#include "game/flow/SoundPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "foundation/AssetPath.h"

namespace CoreMechanic {

SoundPlayer::SoundPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir)
    : _audioSource(audioSource), _soundsDir(std::move(soundsDir)) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::PlaySound(std::string_view clip) {
    if (!_enabled) {
        return;
    }
    _minPitch = 0.9f;
    _maxPitch = 1.1f;
    _audioSource.SetPitch(Engine::Random::Range(_minPitch, _maxPitch));
    if (const Engine::AudioClip* loaded = Clip(clip)) {
        _audioSource.PlayOneShot(*loaded);
    }
}

void SoundPlayer::Preload(const std::vector<std::string>& clips) {
    for (const std::string& clip : clips) {
        Clip(clip);
    }
}

const Engine::AudioClip* SoundPlayer::Clip(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    // An entry found here may hold null, left by a load that failed earlier; the disk is not
    // searched again.
    if (auto it = _clips.find(name); it != _clips.end()) {
        return it->second.get();
    }
    std::unique_ptr<Engine::AudioClip> clip;
    for (const char* extension : {".wav", ".ogg"}) {
        if (const auto file = Tools::FindAssetFile(_soundsDir, std::string(name) + extension)) {
            try {
                clip = Engine::AudioClip::Load(file->string());
            } catch (const std::exception& e) {
                Engine::Log::Warning(std::string("SoundPlayer: ") + e.what());
            }
            // The first file found decides: with both pop1.wav and pop1.ogg present, only the .wav
            // is tried, even when loading it throws.
            break;
        }
    }
    if (!clip) {
        Engine::Log::Warning("SoundPlayer: no sound file " + (_soundsDir / name).string() +
                             ".wav or .ogg; playing on without it");
    }
    // A missing sound is remembered too, so it warns once.
    return _clips.emplace(std::string(name), std::move(clip)).first->second.get();
}

}  // namespace CoreMechanic
