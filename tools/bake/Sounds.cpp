#include "tools/bake/Sounds.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>

namespace Bake {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double AttackSeconds = 0.004;
constexpr double FadeFraction = 0.3;         // the last part of the sound fades out along a cosine
constexpr double SilentTailSeconds = 0.004;  // and ends in a few milliseconds of exact silence

// A small deterministic noise source (xorshift32): the same seed gives the same sound on every build.
class Noise {
public:
    explicit Noise(uint32_t seed) : _state(seed != 0 ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1].
    double Next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<double>(_state) / 2147483647.5 - 1.0;
    }
    // Uniform in [0, 1).
    double Unit() { return 0.5 * (Next() + 1.0) * 0.999999; }

private:
    uint32_t _state;
};

// A two-pole state-variable filter (Chamberlin form, stable well below a sixth of the rate), with its
// low-pass and band-pass outputs.
class Svf {
public:
    void Step(double in, double hz, double q, int rate) {
        const double f = 2.0 * std::sin(Pi * std::min(hz, rate / 6.0) / rate);
        _low += f * _band;
        const double high = in - _low - _band / q;
        _band += f * high;
    }
    double low() const { return _low; }
    double band() const { return _band; }

private:
    double _low = 0.0;
    double _band = 0.0;
};

// sin² rise over `seconds`: a start without a click.
double Rise(double t, double seconds) {
    if (t >= seconds) {
        return 1.0;
    }
    const double s = std::sin(0.5 * Pi * t / seconds);
    return s * s;
}

// The closing of a clip of `seconds`: 1 until the last `fade` fraction of its sounding part, a cosine
// down to 0 over that, then a few milliseconds of exact silence.
double Closing(double seconds, double fade, double t) {
    const double soundEnd = seconds - SilentTailSeconds;
    if (t >= soundEnd) {
        return 0.0;
    }
    const double fadeStart = soundEnd * (1.0 - fade);
    if (t <= fadeStart) {
        return 1.0;
    }
    return 0.5 * (1.0 + std::cos(Pi * (t - fadeStart) / (soundEnd - fadeStart)));
}

size_t Frames(double seconds, int rate) { return static_cast<size_t>(std::lround(seconds * rate)); }

double Loudest(const std::vector<double>& wave) {
    double loudest = 0.0;
    for (double v : wave) {
        loudest = std::max(loudest, std::abs(v));
    }
    return loudest;
}

// Scales so that the loudest sample is `peak` of full scale.
std::vector<int16_t> ToPcm(const std::vector<double>& wave, double peak) {
    const double loudest = Loudest(wave);
    const double scale = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
    std::vector<int16_t> samples(wave.size());
    std::transform(wave.begin(), wave.end(), samples.begin(),
                   [scale](double v) { return static_cast<int16_t>(std::lround(v * scale)); });
    return samples;
}

// Loudness at time t: a rounded attack, an exponential decay, then the closing fade to zero.
double Envelope(const PopVoice& voice, double t) {
    return std::exp(-t / voice.decaySeconds) * Rise(t, AttackSeconds) * Closing(voice.seconds, FadeFraction, t);
}

// A wet splat at SoundRate, peak 1: a burst of noise through a band-pass that drops from bright to dull
// (the paint landing), and a few tiny droplets after it.
std::vector<double> Splat(uint32_t seed, size_t frames) {
    Noise noise(seed);
    std::vector<double> wave(frames);
    Svf body;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        body.Step(noise.Next(), 350.0 + 1800.0 * std::exp(-t / 0.018), 1.3, SoundRate);
        wave[i] = body.band() * Rise(t, 0.002) * std::exp(-t / 0.032);
    }
    double bodyPeak = Loudest(wave);
    if (bodyPeak > 0.0) {
        for (double& v : wave) {
            v /= bodyPeak;
        }
    }
    for (int d = 0; d < 3; ++d) {
        const double start = 0.025 + 0.022 * d + 0.012 * noise.Unit();
        const double hz = 1700.0 + 1300.0 * noise.Unit();
        const double level = 0.35 - 0.08 * d;
        double phase = 0.0;
        for (size_t i = Frames(start, SoundRate); i < frames; ++i) {
            const double t = static_cast<double>(i) / SoundRate - start;
            if (t > 0.06) {
                break;
            }
            wave[i] += level * std::sin(phase) * Rise(t, 0.001) * std::exp(-t / 0.007);
            phase += TwoPi * hz * (1.0 - 0.5 * std::min(t / 0.02, 1.0)) / SoundRate;
        }
    }
    const double loudest = Loudest(wave);
    for (double& v : wave) {
        v /= loudest;
    }
    return wave;
}

void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// --- The effects -----------------------------------------------------------------------------------------

SoundClip Pop(std::string_view name) {
    for (const PopVoice& voice : PopVoices()) {
        if (voice.name == name) {
            return {Synthesise(voice), 1, SoundRate};
        }
    }
    return {};
}

// A bomb going off, softly: a sine thump gliding down into the sub-bass under a burst of low, darkening
// noise, rounded by a gentle saturation.
SoundClip Boom() {
    constexpr double seconds = 0.9;
    const size_t frames = Frames(seconds, SoundRate);
    std::vector<double> wave(frames);
    Noise noise(0xB00Bu);
    Svf rumble;
    Svf rumble2;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        const double hz = 52.0 + 110.0 * std::exp(-t / 0.06);
        const double thump = std::sin(phase) * Rise(t, 0.006) * std::exp(-t / 0.26);
        const double cutoff = 220.0 + 1400.0 * std::exp(-t / 0.06);
        rumble.Step(noise.Next(), cutoff, 0.8, SoundRate);
        rumble2.Step(rumble.low(), cutoff, 0.8, SoundRate);
        const double burst = rumble2.low() * 4.0 * Rise(t, 0.003) * std::exp(-t / 0.14);
        // The burst carries the boom on small speakers, which give little of the sub-bass thump.
        wave[i] = std::tanh(2.0 * (thump + 0.9 * burst)) * Closing(seconds, 0.45, t);
        phase = std::fmod(phase + TwoPi * hz / SoundRate, TwoPi);
    }
    return {ToPcm(wave, 0.4), 1, SoundRate};
}

// A small wooden tick for the buttons: a short bright tone with a breath of noise, over in 40 ms.
SoundClip Click() {
    constexpr double seconds = 0.05;
    const size_t frames = Frames(seconds, SoundRate);
    std::vector<double> wave(frames);
    Noise noise(0xC11Cu);
    Svf air;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        air.Step(noise.Next(), 4000.0, 0.9, SoundRate);
        const double tone = std::sin(TwoPi * 1450.0 * t) + 0.35 * std::sin(TwoPi * 3020.0 * t);
        wave[i] = (tone * std::exp(-t / 0.007) + 0.4 * air.band() * std::exp(-t / 0.002)) * Rise(t, 0.0006) *
                  Closing(seconds, 0.4, t);
    }
    return {ToPcm(wave, 0.5), 1, SoundRate};
}

// One struck bar of a marimba-like instrument at `hz`, added into `wave` (at `rate`) from `start` seconds
// on, `level` loud, ringing for about `ring` seconds; positions past the end wrap round to the start when
// `wrap` (for a loop). Left and right gains from `pan` (-1..1) when the wave is stereo (interleaved).
void AddBar(std::vector<double>& wave, int channels, int rate, double start, double hz, double level, double ring,
            double pan, bool wrap) {
    const size_t frames = wave.size() / static_cast<size_t>(channels);
    const auto first = Frames(start, rate);
    const size_t length = Frames(ring * 5.0, rate);
    const double left = std::cos(0.25 * Pi * (pan + 1.0));
    const double right = std::sin(0.25 * Pi * (pan + 1.0));
    for (size_t k = 0; k < length; ++k) {
        size_t i = first + k;
        if (i >= frames) {
            if (!wrap) {
                break;
            }
            i %= frames;
        }
        const double t = static_cast<double>(k) / rate;
        // The bar's partials: the fundamental, its ~4x tuned overtone, a faint high one; the higher ones die
        // first, which gives the soft mallet its woody colour.
        const double v = (std::sin(TwoPi * hz * t) * std::exp(-t / ring) +
                          0.22 * std::sin(TwoPi * hz * 3.93 * t) * std::exp(-t / (ring * 0.22)) +
                          0.05 * std::sin(TwoPi * hz * 9.2 * t) * std::exp(-t / (ring * 0.08))) *
                         Rise(t, 0.0025) * level;
        // And a short fade at the end of its span, so the cut is silent.
        const double tail = std::min(1.0, static_cast<double>(length - k) / (0.02 * rate));
        if (channels == 1) {
            wave[i] += v * tail;
        } else {
            wave[2 * i] += v * tail * left;
            wave[2 * i + 1] += v * tail * right;
        }
    }
}

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// The win: a quick rising arpeggio on the bars that lands on a ringing major chord.
SoundClip Win() {
    constexpr double seconds = 1.8;
    std::vector<double> wave(Frames(seconds, SoundRate));
    const int c5 = 3;  // semitones from A4
    const std::array<int, 4> run = {c5, c5 + 4, c5 + 7, c5 + 12};
    for (size_t n = 0; n < run.size(); ++n) {
        AddBar(wave, 1, SoundRate, 0.005 + 0.105 * static_cast<double>(n), NoteHz(run[n]), 0.7, 0.22, 0.0, false);
    }
    const double chordAt = 0.46;
    for (int note : {c5 - 12, c5, c5 + 4, c5 + 7, c5 + 12}) {
        AddBar(wave, 1, SoundRate, chordAt, NoteHz(note), note == c5 - 12 ? 0.5 : 0.45, 0.5, 0.0, false);
    }
    // A soft shimmer an octave over the top note.
    for (size_t i = Frames(chordAt, SoundRate); i < wave.size(); ++i) {
        const double t = static_cast<double>(i) / SoundRate - chordAt;
        wave[i] += 0.12 * std::sin(TwoPi * NoteHz(c5 + 24) * t) * Rise(t, 0.05) * std::exp(-t / 0.4);
    }
    for (size_t i = 0; i < wave.size(); ++i) {
        wave[i] *= Closing(seconds, 0.35, static_cast<double>(i) / SoundRate);
    }
    return {ToPcm(wave, 0.7), 1, SoundRate};
}

// --- The music -------------------------------------------------------------------------------------------

constexpr double MusicBeat = 0.75;  // 80 beats a minute
constexpr int MusicBeats = 32;      // eight bars of four: 24 s

// A calm loop: four soft pad chords, a slow bass, a sparse pentatonic marimba line and a ping-pong echo.
// Everything is written into one period with wrap-round, so a note ringing over the end sounds at the
// start, and the echo is run over several periods until it repeats: the loop has no seam.
SoundClip Music() {
    const double seconds = MusicBeat * MusicBeats;
    const size_t frames = Frames(seconds, MusicRate);
    std::vector<double> dry(frames * 2);

    // Chords, two bars each, as semitones from A4: Cmaj7, Am7, Fmaj7, G6.
    const std::array<std::array<int, 4>, 4> chords = {{
        {-21, -17, -14, -10},  // C3 E3 G3 B3
        {-24, -21, -17, -14},  // A2 C3 E3 G3
        {-28, -24, -21, -17},  // F2 A2 C3 E3
        {-26, -22, -19, -17},  // G2 B2 D3 E3
    }};
    const double chordSeconds = MusicBeat * 8;
    const std::array<double, 3> detune = {-0.0035, 0.0, 0.0035};
    const std::array<double, 3> voicePan = {-0.7, 0.0, 0.7};
    for (size_t c = 0; c < chords.size(); ++c) {
        const double start = chordSeconds * static_cast<double>(c);
        const double length = chordSeconds + 2.0;  // overlaps the next chord while it swells in
        const size_t first = Frames(start, MusicRate);
        for (size_t k = 0; k < Frames(length, MusicRate); ++k) {
            const double t = static_cast<double>(k) / MusicRate;
            const double swell = Rise(t, 1.6) * (t > length - 2.4 ? 0.5 * (1.0 + std::cos(Pi * (t - (length - 2.4)) / 2.4)) : 1.0);
            double left = 0.0;
            double right = 0.0;
            for (size_t v = 0; v < detune.size(); ++v) {
                double s = 0.0;
                for (int note : chords[c]) {
                    const double hz = NoteHz(note + 12) * (1.0 + detune[v]);
                    s += std::sin(TwoPi * hz * t + v) + 0.18 * std::sin(TwoPi * 2.0 * hz * t + 2.0 * v);
                }
                left += s * std::cos(0.25 * Pi * (voicePan[v] + 1.0));
                right += s * std::sin(0.25 * Pi * (voicePan[v] + 1.0));
            }
            // A slow breathing in the pad's loudness.
            const double breath = 0.85 + 0.15 * std::sin(TwoPi * t / (chordSeconds / 2.0));
            const size_t i = (first + k) % frames;
            dry[2 * i] += 0.05 * swell * breath * left;
            dry[2 * i + 1] += 0.05 * swell * breath * right;
        }
        // The bass: the chord's root two octaves down on the first and third beat of each bar.
        for (int beat = 0; beat < 8; beat += 2) {
            AddBar(dry, 2, MusicRate, start + beat * MusicBeat, NoteHz(chords[c][0] - 12), 0.32, 0.5, 0.0, true);
        }
    }

    // The marimba: on a grid of eighth notes, a seeded walk over the C major pentatonic (C5 to A5 and a
    // little under), leaning to the chord's tones, with rests.
    const std::array<int, 8> scale = {-9, -7, -5, -2, 3, 5, 7, 10};  // C4 D4 E4 G4 C5 D5 E5 G5
    Noise pick(0x5EEDu);
    int position = 4;
    for (int slot = 0; slot < MusicBeats * 2; ++slot) {
        const bool strong = slot % 4 == 0;
        if (pick.Unit() > (strong ? 0.75 : 0.32)) {
            continue;
        }
        position = std::clamp(position + static_cast<int>(std::lround(pick.Next() * 2.0)), 0,
                              static_cast<int>(scale.size()) - 1);
        const double at = slot * MusicBeat * 0.5;
        const double level = (strong ? 0.3 : 0.22) * (0.85 + 0.15 * pick.Unit());
        AddBar(dry, 2, MusicRate, at, NoteHz(scale[static_cast<size_t>(position)]), level, 0.35, 0.6 * pick.Next(),
               true);
    }

    // The echo: a dotted-eighth ping-pong with some feedback, darkened each time round. Three periods
    // settle it; the fourth is the loop.
    const size_t delay = Frames(MusicBeat * 0.75, MusicRate);
    std::vector<double> echoL(delay, 0.0);
    std::vector<double> echoR(delay, 0.0);
    std::vector<double> wave(frames * 2);
    double darkL = 0.0;
    double darkR = 0.0;
    size_t head = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t i = 0; i < frames; ++i) {
            const double inL = dry[2 * i];
            const double inR = dry[2 * i + 1];
            const double outL = echoL[head];
            const double outR = echoR[head];
            darkL += 0.35 * (outL - darkL);
            darkR += 0.35 * (outR - darkR);
            echoL[head] = inR * 0.5 + darkR * 0.38;  // crosses over: ping-pong
            echoR[head] = inL * 0.5 + darkL * 0.38;
            head = (head + 1) % delay;
            if (pass == 3) {
                wave[2 * i] = inL + 0.45 * outL;
                wave[2 * i + 1] = inR + 0.45 * outR;
            }
        }
    }

    // Set by its loudness, not its peak: it sits well under the effects.
    double energy = 0.0;
    for (double v : wave) {
        energy += v * v;
    }
    const double rms = std::sqrt(energy / static_cast<double>(wave.size()));
    const double targetRms = std::pow(10.0, -28.0 / 20.0);
    const double scale2 = rms > 0.0 ? targetRms * 32767.0 / rms : 0.0;
    std::vector<int16_t> samples(wave.size());
    std::transform(wave.begin(), wave.end(), samples.begin(), [scale2](double v) {
        return static_cast<int16_t>(std::clamp<long>(std::lround(v * scale2), -32767, 32767));
    });
    return {std::move(samples), 2, MusicRate};
}

}  // namespace

const std::vector<PopVoice>& PopVoices() {
    static const std::vector<PopVoice> voices = {
        // A round "pop": a quick drop in pitch, like a bubble bursting.
        {"pop1", 0.16, 880.0, 320.0, 0.022, 0.045, 0.22, 0.05, 0.0, 0.0, 0.5, 0.75, 0x51A7u},
        // A rising "bloop" with a little wobble, lower and longer.
        {"pop2", 0.24, 250.0, 560.0, 0.05, 0.07, 0.18, 0.0, 22.0, 0.035, 0.45, 0.7, 0x3E77u},
        // A small bright "plip".
        {"pop3", 0.12, 1300.0, 720.0, 0.015, 0.03, 0.12, 0.08, 0.0, 0.0, 0.48, 0.8, 0xD40Fu},
    };
    return voices;
}

std::vector<int16_t> Synthesise(const PopVoice& voice) {
    const size_t frames = Frames(voice.seconds, SoundRate);
    std::vector<double> wave(frames);
    double phase = 0.0;  // of the fundamental, in radians
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        double hz = voice.endHz + (voice.startHz - voice.endHz) * std::exp(-t / voice.glideSeconds);
        if (voice.wobbleHz > 0.0) {
            hz *= 1.0 + voice.wobbleDepth * std::sin(TwoPi * voice.wobbleHz * t);
        }
        const double tone =
            std::sin(phase) + voice.second * std::sin(2.0 * phase) + voice.third * std::sin(3.0 * phase);
        wave[i] = tone * Envelope(voice, t);
        phase = std::fmod(phase + TwoPi * hz / SoundRate, TwoPi);
    }
    if (voice.splat > 0.0) {
        const double popPeak = Loudest(wave);
        const std::vector<double> splat = Splat(voice.splatSeed, frames);
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / SoundRate;
            wave[i] += voice.splat * popPeak * splat[i] * Closing(voice.seconds, FadeFraction, t);
        }
    }
    return ToPcm(wave, voice.peak);
}

const std::vector<BakedSound>& BakedSounds() {
    static const std::vector<BakedSound> sounds = {
        {"pop1", ".wav", [] { return Pop("pop1"); }},
        {"pop2", ".wav", [] { return Pop("pop2"); }},
        {"pop3", ".wav", [] { return Pop("pop3"); }},
        {"boom", ".wav", Boom},
        {"click", ".wav", Click},
        {"win", ".wav", Win},
        {"music", ".ogg", Music},
    };
    return sounds;
}

bool WriteWav(const std::filesystem::path& file, const SoundClip& clip) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const auto channels = static_cast<uint32_t>(clip.channels);
    const auto rate = static_cast<uint32_t>(clip.rate);
    const auto dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    out.write("RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    PutLittleEndian(out, 16, 4);  // format chunk size
    PutLittleEndian(out, 1, 2);   // integer PCM
    PutLittleEndian(out, channels, 2);
    PutLittleEndian(out, rate, 4);
    PutLittleEndian(out, rate * channels * 2, 4);  // bytes per second
    PutLittleEndian(out, channels * 2, 2);         // bytes per frame
    PutLittleEndian(out, 16, 2);                   // bits per sample
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (int16_t s : clip.samples) {
        PutLittleEndian(out, static_cast<uint16_t>(s), 2);
    }
    out.close();
    return static_cast<bool>(out);
}

bool WriteOgg(const std::filesystem::path& file, const SoundClip& clip, float quality, bool loop) {
    struct Encoder {
        vorbis_info info{};
        vorbis_comment comment{};
        vorbis_dsp_state dsp{};
        vorbis_block block{};
        ogg_stream_state stream{};
        bool dspReady = false;
        ~Encoder() {
            if (dspReady) {
                ogg_stream_clear(&stream);
                vorbis_block_clear(&block);
                vorbis_dsp_clear(&dsp);
            }
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
    } e;
    vorbis_info_init(&e.info);
    vorbis_comment_init(&e.comment);
    if (vorbis_encode_init_vbr(&e.info, clip.channels, clip.rate, quality) != 0) {
        return false;
    }
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, 0x50445355);  // a fixed serial number: the same bytes from every build
    e.dspReady = true;

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    ogg_page page;
    const auto writePage = [&] {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &commentHeader);
    ogg_stream_packetin(&e.stream, &codeHeader);
    while (ogg_stream_flush(&e.stream, &page) != 0) {
        writePage();
    }

    // A loop is encoded with its own start again after its end, and the stream is declared over at the
    // loop's length: the decoder drops the extra, and the last block is coded knowing what follows it
    // (the start), so the end runs into the start with no edge of the codec's making.
    const size_t channels = static_cast<size_t>(clip.channels);
    const size_t frames = clip.samples.size() / channels;
    const size_t encoded = loop ? frames + std::min(frames, size_t{8192}) : frames;
    const auto last = static_cast<ogg_int64_t>(frames);
    constexpr size_t Chunk = 4096;
    size_t done = 0;
    bool finished = false;  // the end of the input is told
    bool ended = false;     // and the last page written
    while (!ended) {
        const size_t n = std::min(Chunk, encoded - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                for (size_t c = 0; c < channels; ++c) {
                    buffer[c][i] = clip.samples[((done + i) % frames) * channels + c] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
            done += n;
        } else if (!finished) {
            vorbis_analysis_wrote(&e.dsp, 0);
            finished = true;
        } else if (vorbis_analysis_blockout(&e.dsp, &e.block) != 1) {
            return false;  // everything is out and still no last page: the encoder is broken
        }
        while (!ended && vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet;
            while (!ended && vorbis_bitrate_flushpacket(&e.dsp, &packet) != 0) {
                if (packet.granulepos >= last) {
                    // The packet that reaches the clip's length ends the stream there.
                    packet.granulepos = last;
                    packet.e_o_s = 1;
                }
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page) != 0 ||
                       (packet.e_o_s != 0 && ogg_stream_flush(&e.stream, &page) != 0)) {
                    writePage();
                    if (ogg_page_eos(&page) != 0) {
                        ended = true;
                    }
                }
            }
        }
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace Bake
