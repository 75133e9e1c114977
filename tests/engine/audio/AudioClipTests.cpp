// Loading sounds: WAV files written here byte by byte, a small Ogg Vorbis stream built here, and the
// errors for files that are missing, damaged or in formats the game does not play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioError.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {

void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

struct WavFormat {
    uint16_t tag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    uint16_t subFormat = 1;  // for extensible headers
};

// A RIFF/WAVE file with a "fmt " chunk, an odd-sized LIST chunk (padding must be skipped) and the data.
std::string WavBytes(const WavFormat& f, const std::string& pcm) {
    std::string fmt;
    PutLe(fmt, f.tag, 2);
    PutLe(fmt, static_cast<uint64_t>(f.channels), 2);
    PutLe(fmt, static_cast<uint64_t>(f.rate), 4);
    PutLe(fmt, static_cast<uint64_t>(f.rate * f.channels * f.bits / 8), 4);
    PutLe(fmt, static_cast<uint64_t>(f.channels * f.bits / 8), 2);
    PutLe(fmt, static_cast<uint64_t>(f.bits), 2);
    if (f.tag == 0xFFFE) {
        PutLe(fmt, 22, 2);
        PutLe(fmt, static_cast<uint64_t>(f.bits), 2);
        PutLe(fmt, f.channels == 2 ? 3 : 4, 4);  // speaker mask
        PutLe(fmt, f.subFormat, 2);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    PutLe(body, fmt.size(), 4);
    body += fmt;
    body += "LIST";
    PutLe(body, 3, 4);
    body += std::string("abc\0", 4);
    body += "data";
    PutLe(body, pcm.size(), 4);
    body += pcm;
    std::string file = "RIFF";
    PutLe(file, body.size(), 4);
    return file + body;
}

std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples) {
        PutLe(out, static_cast<uint16_t>(s), 2);
    }
    return out;
}

// --- A minimal Ogg Vorbis stream, built bit by bit: stereo, short blocks only, two one-bit codebooks.
// Every block puts a single spectral line (through a flat floor) in the left channel and marks the
// right channel's floor unused, so the left channel decodes to a steady tone and the right to silence.

class BitWriter {
public:
    // Vorbis packs values least significant bit first.
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (_bit == 0) {
                _bytes.push_back('\0');
            }
            if ((value >> i) & 1u) {
                _bytes.back() = static_cast<char>(_bytes.back() | (1 << _bit));
            }
            _bit = (_bit + 1) % 8;
        }
    }
    // Several (value, bits) fields in order.
    void Put(std::initializer_list<std::pair<uint32_t, int>> fields) {
        for (const auto& [value, bits] : fields) {
            Put(value, bits);
        }
    }
    void Text(const std::string& text) {
        for (char c : text) {
            Put(static_cast<uint8_t>(c), 8);
        }
    }
    const std::string& bytes() const { return _bytes; }

private:
    std::string _bytes;
    int _bit = 0;
};

uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char b : page) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

std::string OggPage(const std::vector<std::string>& packets, int flags, uint64_t granule, uint32_t sequence) {
    std::string page = "OggS";
    page.push_back('\0');
    page.push_back(static_cast<char>(flags));
    PutLe(page, granule, 8);
    PutLe(page, 0x5EEDu, 4);
    PutLe(page, sequence, 4);
    PutLe(page, 0, 4);  // CRC, filled in below
    std::string lacing;
    for (const std::string& packet : packets) {
        size_t n = packet.size();
        for (; n >= 255; n -= 255) {
            lacing.push_back(static_cast<char>(255));
        }
        lacing.push_back(static_cast<char>(n));
    }
    page.push_back(static_cast<char>(lacing.size()));
    page += lacing;
    for (const std::string& packet : packets) {
        page += packet;
    }
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) {
        page[22 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
    }
    return page;
}

// Vorbis's packed float: mantissa × 2^exponent.
uint32_t VorbisFloat(uint32_t mantissa, int exponent) {
    return (static_cast<uint32_t>(exponent + 788) << 21) | mantissa;
}

// Two entries of one dimension, codes "0" and "1"; with `delta`, a lookup table giving 0 and delta.
void PutCodebook(BitWriter& w, uint32_t delta) {
    w.Put({{0x564342, 24}, {1, 16}, {2, 24}, {0, 1}, {0, 1}});  // sync, size, unordered, dense
    w.Put({{0, 5}, {0, 5}});                                    // both lengths 1
    if (delta == 0) {
        w.Put(0, 4);  // no lookup: a scalar book
        return;
    }
    w.Put({{1, 4}, {0, 32}, {delta, 32}, {0, 4}, {0, 1}});  // minimum 0, 1-bit values
    w.Put({{0, 1}, {1, 1}});                                // multiplicands 0 and 1
}

// `blocks` blocks of 256 samples at `rate`: the first only primes the overlap, each later one adds 128
// frames.
std::string ToneVorbis(int rate, int blocks) {
    BitWriter id;
    id.Put(1, 8);
    id.Text("vorbis");
    id.Put(0, 32);
    id.Put(2, 8);  // channels
    id.Put(static_cast<uint32_t>(rate), 32);
    id.Put({{0, 32}, {0, 32}, {0, 32}});  // bit rates
    id.Put({{8, 4}, {8, 4}});             // both block sizes 2^8
    id.Put(1, 1);

    BitWriter comment;
    comment.Put(3, 8);
    comment.Text("vorbis");
    comment.Put(2, 32);
    comment.Text("pd");
    comment.Put(0, 32);
    comment.Put(1, 1);

    BitWriter setup;
    setup.Put(5, 8);
    setup.Text("vorbis");
    setup.Put(1, 8);  // two codebooks: 0 classifies, 1 holds the spectral values
    PutCodebook(setup, 0);
    PutCodebook(setup, VorbisFloat(1, -1));  // 0.5
    setup.Put({{0, 6}, {0, 16}});            // one time-domain placeholder
    // Floor 1 with no partitions: just its two end points, at lines 0 and 128.
    setup.Put({{0, 6}, {1, 16}, {0, 5}, {0, 2}, {7, 4}});
    // Residue 0 over all 128 lines as one partition of one class, decoded with book 1 in pass 0.
    setup.Put({{0, 6}, {0, 16}, {0, 24}, {128, 24}, {127, 24}});
    setup.Put({{0, 6}, {0, 8}, {1, 3}, {0, 1}, {1, 8}});
    // One mapping, no coupling; one mode, short blocks.
    setup.Put({{0, 6}, {0, 16}, {0, 1}, {0, 1}, {0, 2}});
    setup.Put({{0, 8}, {0, 8}, {0, 8}});
    setup.Put({{0, 6}, {0, 1}, {0, 16}, {0, 16}, {0, 8}});
    setup.Put(1, 1);

    BitWriter block;
    block.Put(0, 1);                          // an audio packet
    block.Put({{1, 1}, {255, 8}, {255, 8}});  // left floor: flat at full level
    block.Put(0, 1);                          // right floor unused: silent
    block.Put(0, 1);                          // the left channel's partition class
    for (int line = 0; line < 128; ++line) {
        block.Put(line == 8 ? 1 : 0, 1);
    }
    const std::vector<std::string> audio(static_cast<size_t>(blocks), block.bytes());
    const uint64_t frames = static_cast<uint64_t>(blocks - 1) * 128;
    return OggPage({id.bytes()}, 0x02, 0, 0) + OggPage({comment.bytes(), setup.bytes()}, 0, 0, 1) +
           OggPage(audio, 0x04, frames, 2);
}

class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');  // parameterised names have a slash
        _dir = fs::temp_directory_path() / ("pd-audioclip-" + std::to_string(::getpid()) + "-" + test);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (_dir / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string PathOf(const std::string& name) const { return (_dir / name).string(); }

    // Runs `load` and returns the AudioError message, failing the test if it loads or throws otherwise.
    template <class F>
    std::string ErrorOf(F load) {
        try {
            load();
        } catch (const AudioError& e) {
            return e.what();
        }
        ADD_FAILURE() << "expected an AudioError";
        return {};
    }

private:
    fs::path _dir;
};

TEST_F(AudioClipTest, Loads16BitMonoWav) {
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 12345, -2, 7};
    const std::string path =
        Write("blip.wav", WavBytes({.channels = 1, .rate = 8000, .bits = 16}, Pcm16(samples)));

    const auto clip = AudioClip::LoadWav(path);
    EXPECT_EQ(clip->name(), "blip");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->samples(), 8);
    EXPECT_DOUBLE_EQ(clip->lengthExact(), 8.0 / 8000.0);
    EXPECT_EQ(clip->data(), samples);
}

TEST_F(AudioClipTest, Loads8BitStereoWavAsSigned16Bit) {
    // Unsigned 8-bit around 128: frames (L, R) = (128, 255), (0, 129), (64, 192).
    const std::string pcm("\x80\xFF\x00\x81\x40\xC0", 6);
    const std::string path = Write("stereo.wav", WavBytes({.channels = 2, .rate = 11025, .bits = 8}, pcm));

    const auto clip = AudioClip::Load(path);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 11025);
    EXPECT_EQ(clip->samples(), 3);
    EXPECT_FLOAT_EQ(clip->length(), 3.0f / 11025.0f);
    EXPECT_EQ(clip->data(), (std::vector<int16_t>{0, 127 * 256, -128 * 256, 256, -64 * 256, 64 * 256}));
}

TEST_F(AudioClipTest, LoadsExtensiblePcmWavAndDropsATrailingPartialFrame) {
    std::string pcm = Pcm16({100, -100, 200, -200});
    pcm += '\x01';  // half a sample
    const std::string path =
        Write("ext.WAV", WavBytes({.tag = 0xFFFE, .channels = 2, .rate = 48000, .bits = 16}, pcm));

    const auto clip = AudioClip::Load(path);  // the extension is matched in any case
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->data(), (std::vector<int16_t>{100, -100, 200, -200}));
}

TEST_F(AudioClipTest, DecodesOggVorbisThroughStbVorbis) {
    const std::string path = Write("tone.ogg", ToneVorbis(22050, 11));

    const auto clip = AudioClip::Load(path);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 10 * 128);
    EXPECT_DOUBLE_EQ(clip->lengthExact(), 1280.0 / 22050.0);
    ASSERT_EQ(clip->data().size(), 2u * 1280u);
    int leftPeak = 0;
    int rightPeak = 0;
    for (size_t i = 0; i < clip->data().size(); i += 2) {
        leftPeak = std::max(leftPeak, std::abs(static_cast<int>(clip->data()[i])));
        rightPeak = std::max(rightPeak, std::abs(static_cast<int>(clip->data()[i + 1])));
    }
    // A line of 0.5 decodes to a tone of about half full scale, in the left channel only.
    EXPECT_GT(leftPeak, 12000);
    EXPECT_LT(leftPeak, 20000);
    EXPECT_EQ(rightPeak, 0);
}

// A clip loaded a slice at a time is the clip loaded at once: Ogg Vorbis over several steps, WAV at the
// first; the clip is handed over only when whole, and only once.
TEST_F(AudioClipTest, TheSlicedLoaderMakesTheSameClipAsALoadAtOnce) {
    const std::string ogg = Write("tone.ogg", ToneVorbis(22050, 11));
    const std::string wav = Write("blip.wav", WavBytes({.channels = 1, .rate = 8000, .bits = 16}, Pcm16({1, 2, 3})));
    for (const std::string& path : {ogg, wav}) {
        SCOPED_TRACE(path);
        AudioClipLoader loader(path);
        int steps = 0;
        while (!loader.Step(300)) {
            EXPECT_EQ(loader.TakeClip(), nullptr) << "not before it is whole";
            ++steps;
        }
        EXPECT_EQ(steps, path == ogg ? 4 : 0) << "1280 frames in slices of 300";
        const auto clip = loader.TakeClip();
        ASSERT_NE(clip, nullptr);
        const auto whole = AudioClip::Load(path);
        EXPECT_EQ(clip->name(), whole->name());
        EXPECT_EQ(clip->channels(), whole->channels());
        EXPECT_EQ(clip->frequency(), whole->frequency());
        EXPECT_EQ(clip->data(), whole->data());
        EXPECT_EQ(loader.TakeClip(), nullptr) << "handed over once";
    }
    EXPECT_THROW(AudioClipLoader(Write("tone.mp3", "ID3")), AudioError);
    EXPECT_THROW(AudioClipLoader(PathOf("missing.ogg")), AudioError);
}

struct BadFileCase {
    const char* name;
    std::string file;
    std::string bytes;  // empty: the file is not written
    std::string reason;
};
// Test listings show the case's name, not the struct's bytes.
[[maybe_unused]] void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class AudioClipBadFileTest : public AudioClipTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(AudioClipBadFileTest, ThrowsAudioErrorNamingFileAndReason) {
    const BadFileCase& c = GetParam();
    const std::string path = c.bytes.empty() ? PathOf(c.file) : Write(c.file, c.bytes);

    const std::string message = ErrorOf([&] { AudioClip::Load(path); });
    EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
}

std::string Truncated(std::string bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioClipBadFileTest,
    ::testing::Values(
        BadFileCase{"MissingWav", "absent.wav", "", "not found"},
        BadFileCase{"MissingOgg", "absent.ogg", "", "not found"},
        BadFileCase{"GarbageWav", "noise.wav", "this is not a sound file at all", "not a WAV file"},
        BadFileCase{"FloatWav", "float.wav", WavBytes({.tag = 3, .bits = 32}, std::string(16, '\0')),
                    "unsupported WAV format: IEEE float"},
        BadFileCase{"ExtensibleFloatWav", "xfloat.wav",
                    WavBytes({.tag = 0xFFFE, .bits = 32, .subFormat = 3}, std::string(16, '\0')),
                    "unsupported WAV format: IEEE float"},
        BadFileCase{"AdpcmWav", "adpcm.wav", WavBytes({.tag = 2, .bits = 4}, std::string(16, '\0')),
                    "Microsoft ADPCM"},
        BadFileCase{"TwentyFourBitWav", "deep.wav", WavBytes({.bits = 24}, std::string(12, '\0')),
                    "24-bit PCM"},
        BadFileCase{"SixChannelWav", "surround.wav", WavBytes({.channels = 6}, std::string(24, '\0')),
                    "6 channels"},
        BadFileCase{"TruncatedWav", "cut.wav", Truncated(WavBytes({}, Pcm16({1, 2, 3, 4})), 3),
                    "runs past the end"},
        BadFileCase{"GarbageOgg", "noise.ogg", "definitely not an ogg stream", "not an Ogg file"},
        BadFileCase{"WavNamedOgg", "wav.ogg", WavBytes({}, Pcm16({1, 2})), "not an Ogg file"},
        BadFileCase{"TruncatedOgg", "cut.ogg", ToneVorbis(8000, 4).substr(0, 40), "Ogg Vorbis"},
        BadFileCase{"UnknownExtension", "song.mp3", "ID3", "unknown kind of sound file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioClipTest, FolderIsNotASoundFile) {
    const std::string path = PathOf("folder.wav");
    fs::create_directory(path);
    EXPECT_NE(ErrorOf([&] { AudioClip::LoadWav(path); }).find("is a folder"), std::string::npos);
}

TEST(AudioClipFromSamplesTest, MakesClipsAndRejectsImpossibleShapes) {
    const auto clip = AudioClip::FromSamples("tone", {1, 2, 3, 4}, 2, 44100);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->samples(), 2);

    EXPECT_THROW(AudioClip::FromSamples("odd", {1, 2, 3}, 2, 44100), AudioError);
    EXPECT_THROW(AudioClip::FromSamples("quad", {1, 2, 3, 4}, 4, 44100), AudioError);
    EXPECT_THROW(AudioClip::FromSamples("still", {1, 2}, 1, 0), AudioError);
}

}  // namespace
}  // namespace Engine
