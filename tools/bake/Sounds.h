#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Bake {

constexpr int SoundRate = 44100;  // sample frames per second; mono 16-bit

// One synthesised "pop": a sine whose pitch glides from startHz towards endHz, a few soft overtones, a
// quick rounded attack, an exponential decay and a cosine fade to exact silence at the end.
struct PopVoice {
    std::string_view name;
    double seconds;  // whole length, silent tail included
    double startHz;
    double endHz;
    double glideSeconds;  // time constant of the glide
    double decaySeconds;  // time constant of the loudness decay
    double second;        // level of the second harmonic against the fundamental
    double third;         // level of the third harmonic
    double wobbleHz;      // a bubbly pitch wobble: its rate, 0 for none
    double wobbleDepth;   // and its depth, as a fraction of the pitch
    double peak;          // the loudest sample, as a fraction of full scale
};

// The game's death sounds, by name.
const std::vector<PopVoice>& PopVoices();

// The samples of `voice`, normalised so that its loudest sample is voice.peak of full scale.
std::vector<int16_t> Synthesise(const PopVoice& voice);

// Writes mono 16-bit PCM at SoundRate as a plain WAV file. Returns false when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples);

}  // namespace Bake
