#include "game/flow/SoundPlayer.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace CoreMechanic {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The file a sound file name such as "Sounds/pop1.wav" stands for under `root`: each part matched
// exactly, or else ignoring case (names are written as the editor shows them, folders on disk are lower
// case: assets/sounds/pop1.wav).
std::optional<std::filesystem::path> FindSoundFile(const std::filesystem::path& root,
                                                   const std::string& name) {
    std::filesystem::path current = root;
    for (const std::filesystem::path& part : std::filesystem::path(name).lexically_normal()) {
        std::error_code ec;
        if (std::filesystem::exists(current / part, ec)) {
            current /= part;
            continue;
        }
        std::optional<std::filesystem::path> match;
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
            if (SameIgnoringCase(entry.path().filename().string(), part.string())) {
                match = entry.path();
                break;
            }
        }
        if (!match) {
            return std::nullopt;
        }
        current = *match;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(current, ec) ? std::optional(current) : std::nullopt;
}

}  // namespace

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
    if (auto it = _clips.find(name); it != _clips.end()) {
        return it->second.get();
    }
    std::unique_ptr<Engine::AudioClip> clip;
    for (const char* extension : {".wav", ".ogg"}) {
        if (const auto file = FindSoundFile(_soundsDir, std::string(name) + extension)) {
            try {
                clip = Engine::AudioClip::Load(file->string());
            } catch (const std::exception& e) {
                Engine::Log::Warning(std::string("SoundPlayer: ") + e.what());
            }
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
