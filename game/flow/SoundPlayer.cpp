/*
 * Turns clip names into one-shots on a single audio source, with a cache between the name and the
 * file. A play request goes through the enabled check, a fresh random pitch and the cache lookup,
 * which searches the sounds folder and loads only on a name's first use. Preloading fills the same
 * cache ahead of play and works while sounds are disabled. Load failures are logged and cached as
 * null, so playing that name later is silent.
 */
#include "game/flow/SoundPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "foundation/ConfigLoader.h"

namespace CoreMechanic {

SoundPlayer::SoundPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir)
    : _audioSource(audioSource), _soundsDir(std::move(soundsDir)) {}

// Defined here because destroying the clip map needs the complete AudioClip type, which the header
// only forward-declares.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::PlaySound(std::string_view clip) { PlaySoundAt(clip, 0.0f); }

void SoundPlayer::PlaySoundAt(std::string_view clip, float pan) {
    if (!_enabled) {
        return;
    }
    _minPitch = 0.9f;
    _maxPitch = 1.1f;
    _audioSource.SetPitch(Engine::Random::Range(_minPitch, _maxPitch));
    if (const Engine::AudioClip* loaded = Clip(clip)) {
        _audioSource.PlayOneShot(*loaded, 1.0f, pan);
    }
}

// Tries .wav before .ogg, so a .wav hides an .ogg of the same name. A refusal ends the search at
// once; when neither file exists, the result describes the .ogg attempt.
Tools::AssetFile SoundPlayer::FindClip(const std::filesystem::path& soundsDir, std::string_view name) {
    Tools::AssetFile file;
    for (const char* extension : {".wav", ".ogg"}) {
        file = Tools::FindAssetFile(soundsDir, std::string(name) + extension);
        if (file.Refused() || file.exists) {
            break;
        }
    }
    return file;
}

void SoundPlayer::Preload(const std::vector<std::string>& clips) {
    for (const std::string& clip : clips) {
        // Checked before Clip, which would only warn about a refused name and carry on.
        if (const Tools::AssetFile file = FindClip(_soundsDir, clip); file.Refused()) {
            throw Configs::ConfigError("SoundPlayer: " + file.RefusalMessage(clip));
        }
        Clip(clip);
    }
}

const Engine::AudioClip* SoundPlayer::Clip(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    if (auto it = _clips.find(name); it != _clips.end()) {
        // May be null: an earlier failure counts as a hit and is not retried.
        return it->second.get();
    }
    std::unique_ptr<Engine::AudioClip> clip;
    const Tools::AssetFile file = FindClip(_soundsDir, name);
    if (file.Refused()) {
        Engine::Log::Warning("SoundPlayer: " + file.RefusalMessage(std::string(name)) +
                             "; playing on without it");
    } else if (file.exists) {
        try {
            clip = Engine::AudioClip::Load(file.path.string());
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string("SoundPlayer: ") + e.what());
        }
    } else {
        Engine::Log::Warning("SoundPlayer: no sound file " + (_soundsDir / name).string() +
                             ".wav or .ogg; playing on without it");
    }
    // A missing sound is remembered too, so it warns once.
    return _clips.emplace(std::string(name), std::move(clip)).first->second.get();
}

}  // namespace CoreMechanic
