#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Bake {

constexpr int SoundRate = 44100;  // sample frames per second of the effects; mono 16-bit
constexpr int MusicRate = 32000;  // the music loop's, stereo: soft pads need no more, and it keeps the file small

// One synthesised "pop": a sine whose pitch glides from startHz towards endHz, a few soft overtones, a
// quick rounded attack, an exponential decay and a cosine fade to exact silence at the end. A wet splat
// (filtered noise with a few droplets, from `splatSeed`) is layered under it.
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
    double splat;         // level of the splat against the pop's own peak, 0 for none
    uint32_t splatSeed;
};

// The game's death sounds, by name.
const std::vector<PopVoice>& PopVoices();

// The samples of `voice`, normalised so that its loudest sample is voice.peak of full scale.
std::vector<int16_t> Synthesise(const PopVoice& voice);

// Interleaved 16-bit samples.
struct SoundClip {
    std::vector<int16_t> samples;
    int channels = 1;
    int rate = SoundRate;
};

// Every sound the game plays, by the name of its file: "pop1".."pop3", "boom", "click", "win" are WAV
// files, "music" (a seamless stereo loop) an Ogg Vorbis one.
struct BakedSound {
    std::string_view name;
    std::string_view extension;  // ".wav" or ".ogg"
    SoundClip (*make)();
};
const std::vector<BakedSound>& BakedSounds();

// Writes 16-bit PCM as a plain WAV file. Returns false when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, const SoundClip& clip);
// Encodes as Ogg Vorbis (variable bit rate at `quality`, -0.1..1); a `loop` is coded so that its end runs
// on into its start. Returns false when it cannot.
bool WriteOgg(const std::filesystem::path& file, const SoundClip& clip, float quality, bool loop);

}  // namespace Bake
