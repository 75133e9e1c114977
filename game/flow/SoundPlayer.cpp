#include "game/flow/SoundPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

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

const Engine::AudioClip* SoundPlayer::Clip(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    if (auto it = _clips.find(name); it != _clips.end()) {
        return it->second.get();
    }
    std::unique_ptr<Engine::AudioClip> clip;
    for (const char* extension : {".wav", ".ogg"}) {
        const std::filesystem::path file = _soundsDir / (std::string(name) + extension);
        if (std::filesystem::exists(file)) {
            try {
                clip = Engine::AudioClip::Load(file.string());
            } catch (const std::exception& e) {
                Engine::Log::Warning(std::string("SoundPlayer: ") + e.what());
            }
            break;
        }
    }
    if (!clip) {
        Engine::Log::Warning("SoundPlayer: no sound '" + std::string(name) + "' in " + _soundsDir.string());
    }
    // A missing sound is remembered too, so it warns once.
    return _clips.emplace(std::string(name), std::move(clip)).first->second.get();
}

}  // namespace CoreMechanic
