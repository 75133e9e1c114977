#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "foundation/AssetPath.h"
#include "game/flow/ISoundPlayer.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

namespace CoreMechanic {

// Plays the game's short sounds as overlapping one-shots on its audio source, each at a pitch drawn from
// 0.9 to 1.1. Clips are sound assets named without extension (<sounds>/<name>.wav or .ogg, each folder
// matched exactly or else ignoring case: "Sounds/pop1" finds <sounds>/sounds/pop1.wav), loaded on first use
// and kept. Disabled at creation; while disabled, every clip is silent (the music is not one of them).
class SoundPlayer : public Engine::Component, public ISoundPlayer {
public:
    SoundPlayer(Engine::AudioSource& audioSource, std::filesystem::path soundsDir);
    ~SoundPlayer() override;

    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool enabled) override { _enabled = enabled; }
    void PlaySound(std::string_view clip) override;
    void PlaySoundAt(std::string_view clip, float pan) override;
    void PlayWin() override { PlaySound("Sounds/win"); }
    void PlayClick() override { PlaySound(ClickClip); }
    // Loads these clips now, so that a missing or broken one is named at start-up rather than at its
    // first play (each is still warned about once, and the game goes on without it). A name that leads
    // outside the sounds folder throws Configs::ConfigError naming the file.
    void Preload(const std::vector<std::string>& clips);

    // The file of clip `name`: <soundsDir>/<name>.wav, or else .ogg; refused when it would leave soundsDir.
    static Tools::AssetFile FindClip(const std::filesystem::path& soundsDir, std::string_view name);

    float minPitch() const { return _minPitch; }
    float maxPitch() const { return _maxPitch; }

private:
    const Engine::AudioClip* Clip(std::string_view name);

    Engine::AudioSource& _audioSource;
    std::filesystem::path _soundsDir;
    float _minPitch = 0.9f;
    float _maxPitch = 1.1f;
    bool _enabled = false;
    std::map<std::string, std::unique_ptr<Engine::AudioClip>, std::less<>> _clips;  // null: could not load
};

}  // namespace CoreMechanic
