#include "tools/bake/Sounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace Bake {

namespace {

constexpr double AttackSeconds = 0.004;
constexpr double FadeFraction = 0.3;         // the last part of the sound fades out along a cosine
constexpr double SilentTailSeconds = 0.004;  // and ends in a few milliseconds of exact silence

// Loudness at time t: a rounded attack, an exponential decay, then the closing fade to zero.
double Envelope(const PopVoice& voice, double t) {
    const double soundEnd = voice.seconds - SilentTailSeconds;
    if (t >= soundEnd) {
        return 0.0;
    }
    double level = std::exp(-t / voice.decaySeconds);
    if (t < AttackSeconds) {
        const double s = std::sin(0.5 * std::numbers::pi * t / AttackSeconds);
        level *= s * s;
    }
    const double fadeStart = soundEnd * (1.0 - FadeFraction);
    if (t > fadeStart) {
        level *= 0.5 * (1.0 + std::cos(std::numbers::pi * (t - fadeStart) / (soundEnd - fadeStart)));
    }
    return level;
}

void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

const std::vector<PopVoice>& PopVoices() {
    static const std::vector<PopVoice> voices = {
        // A round "pop": a quick drop in pitch, like a bubble bursting.
        {"pop1", 0.16, 880.0, 320.0, 0.022, 0.045, 0.22, 0.05, 0.0, 0.0, 0.5},
        // A rising "bloop" with a little wobble, lower and longer.
        {"pop2", 0.24, 250.0, 560.0, 0.05, 0.07, 0.18, 0.0, 22.0, 0.035, 0.45},
        // A small bright "plip".
        {"pop3", 0.12, 1300.0, 720.0, 0.015, 0.03, 0.12, 0.08, 0.0, 0.0, 0.42},
    };
    return voices;
}

std::vector<int16_t> Synthesise(const PopVoice& voice) {
    const auto frames = static_cast<size_t>(std::lround(voice.seconds * SoundRate));
    std::vector<double> wave(frames);
    double phase = 0.0;  // of the fundamental, in radians
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        double hz = voice.endHz + (voice.startHz - voice.endHz) * std::exp(-t / voice.glideSeconds);
        if (voice.wobbleHz > 0.0) {
            hz *= 1.0 + voice.wobbleDepth * std::sin(2.0 * std::numbers::pi * voice.wobbleHz * t);
        }
        const double tone =
            std::sin(phase) + voice.second * std::sin(2.0 * phase) + voice.third * std::sin(3.0 * phase);
        wave[i] = tone * Envelope(voice, t);
        phase = std::fmod(phase + 2.0 * std::numbers::pi * hz / SoundRate, 2.0 * std::numbers::pi);
    }
    double loudest = 0.0;
    for (double v : wave) {
        loudest = std::max(loudest, std::abs(v));
    }
    const double scale = loudest > 0.0 ? voice.peak * 32767.0 / loudest : 0.0;
    std::vector<int16_t> samples(frames);
    std::transform(wave.begin(), wave.end(), samples.begin(),
                   [scale](double v) { return static_cast<int16_t>(std::lround(v * scale)); });
    return samples;
}

bool WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    PutLittleEndian(out, 16, 4);  // format chunk size
    PutLittleEndian(out, 1, 2);   // integer PCM
    PutLittleEndian(out, 1, 2);   // mono
    PutLittleEndian(out, SoundRate, 4);
    PutLittleEndian(out, SoundRate * 2, 4);  // bytes per second
    PutLittleEndian(out, 2, 2);              // bytes per frame
    PutLittleEndian(out, 16, 2);             // bits per sample
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (int16_t s : samples) {
        PutLittleEndian(out, static_cast<uint16_t>(s), 2);
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace Bake
