// The sounds and icons that the build bakes into the assets folder: the death sounds the shipped config
// names are found and played by the game's sound player and are short, gentle and end in silence; every
// clip keeps its headroom and its level, the music under the effects, and the music loops without a seam;
// icon drawing has a square PNG with a transparent background and a solid body of dark ink (white for
// the star body that the rate-us prompt tints).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "foundation/DudesConfig.h"
#include "game/flow/MusicPlayer.h"
#include "game/flow/SoundPlayer.h"
#include "game/paintings/ColorSymbols.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

const fs::path AssetsDir = PD_ASSETS_DIR;

std::vector<std::string> ShippedDeathSounds() {
    return Configs::DudesConfig::Load(AssetsDir / "configs" / Configs::DudesConfig::FileName).DeathSounds();
}

// "Sounds/pop1" -> assets/sounds/pop1.wav, where the build writes it.
fs::path BakedSoundFile(const std::string& name) {
    return AssetsDir / "sounds" / (fs::path(name).filename().string() + ".wav");
}

TEST(BakedSounds, TheConfigNamesAtLeastThreeDifferentDeathSounds) {
    const std::vector<std::string> names = ShippedDeathSounds();
    ASSERT_GE(names.size(), 3u);
    std::set<std::vector<int16_t>> distinct;
    for (const std::string& name : names) {
        distinct.insert(Engine::AudioClip::LoadWav(BakedSoundFile(name).string())->data());
    }
    EXPECT_EQ(distinct.size(), names.size()) << "each death sound has its own character";
}

TEST(BakedSounds, EachIsAShortGentleMonoPopThatEndsInSilence) {
    for (const std::string& name : ShippedDeathSounds()) {
        SCOPED_TRACE(name);
        const std::unique_ptr<Engine::AudioClip> clip =
            Engine::AudioClip::LoadWav(BakedSoundFile(name).string());
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 44100);
        EXPECT_GE(clip->length(), 0.1f);
        EXPECT_LE(clip->length(), 0.3f);

        const std::vector<int16_t>& data = clip->data();
        int peak = 0;
        double energy = 0.0;
        for (int16_t s : data) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
        }
        const double rms = std::sqrt(energy / static_cast<double>(data.size()));
        EXPECT_LT(peak, 0.8 * 32767) << "headroom: no clipping";
        EXPECT_GT(peak, 0.2 * 32767) << "loud enough to hear";
        EXPECT_GT(rms, 0.03 * 32767) << "a tone, not a click";

        // A soft start (no click) and a fade to exact silence over the last few milliseconds.
        EXPECT_LT(std::abs(data.front()), 100);
        const size_t tail = 44100 * 3 / 1000;
        EXPECT_TRUE(
            std::all_of(data.end() - static_cast<long>(tail), data.end(), [](int16_t s) { return s == 0; }));
        int lastQuarterPeak = 0;
        for (size_t i = data.size() * 3 / 4; i < data.size(); ++i) {
            lastQuarterPeak = std::max(lastQuarterPeak, std::abs(static_cast<int>(data[i])));
        }
        EXPECT_LT(lastQuarterPeak, peak / 4) << "faded out";
    }
}

// The game's own lookup: the names as the config writes them ("Sounds/pop1") find the baked files
// (assets/sounds/pop1.wav), and each plays for its length divided by the drawn pitch.
TEST(BakedSounds, TheSoundPlayerFindsAndPlaysEveryConfiguredDeathSound) {
    Engine::NullAudioDevice device;
    TestWorld world;
    Engine::AudioSystem system{world.loop, device};
    auto& object = world.scene.CreateGameObject("SoundPlayer");
    auto& source = object.AddComponent<Engine::AudioSource>();
    auto& player = object.AddComponent<CoreMechanic::SoundPlayer>(source, AssetsDir);
    player.SetEnabled(true);

    for (const std::string& name : ShippedDeathSounds()) {
        SCOPED_TRACE(name);
        const Engine::LogCapture log;
        player.PlaySound(name);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u)
            << (log.Lines().empty() ? "" : log.Lines()[0].message);
        const double seconds =
            Engine::AudioClip::LoadWav(BakedSoundFile(name).string())->lengthExact() / source.pitch();
        int frames = 0;
        while (source.isPlaying() && frames < 60) {
            world.Step();
            ++frames;
        }
        EXPECT_NEAR(frames * TestWorld::FrameTime, seconds, 2 * TestWorld::FrameTime);
    }
}

// Level figures of a clip: its loudest sample and its loudness over the whole clip, in dB of full scale.
struct Levels {
    double peakDb = -200.0;
    double rmsDb = -200.0;
};

double Db(double amplitude) { return amplitude > 0.0 ? 20.0 * std::log10(amplitude / 32768.0) : -200.0; }

Levels Measure(const std::vector<int16_t>& data, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, data.size());
    int peak = 0;
    double energy = 0.0;
    for (size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(data[i])));
        energy += static_cast<double>(data[i]) * data[i];
    }
    return {Db(peak), to > from ? Db(std::sqrt(energy / static_cast<double>(to - from))) : -200.0};
}

// The game's music player finds the baked music ("Sounds/music" -> assets/sounds/music.ogg), decodes it a
// slice a frame (no frame decodes more than its share) and then loops it.
TEST(BakedSounds, TheMusicPlayerDecodesTheMusicOverSeveralFramesThenLoopsIt) {
    Engine::NullAudioDevice device;
    TestWorld world;
    Engine::AudioSystem system{world.loop, device};
    auto& object = world.scene.CreateGameObject("MusicPlayer");
    auto& music = object.AddComponent<CoreMechanic::MusicPlayer>(object.AddComponent<Engine::AudioSource>(), AssetsDir);
    const Engine::LogCapture log;
    music.SetEnabled(true);
    music.Begin();
    world.Step(CoreMechanic::MusicPlayer::StartDelayFrames);
    int frames = 0;
    while (!music.IsPlaying() && frames < 600) {
        world.Step();
        ++frames;
    }
    ASSERT_TRUE(music.IsPlaying()) << (log.Lines().empty() ? "" : log.Lines()[0].message);
    ASSERT_NE(music.clip(), nullptr);
    const int64_t slices = (music.clip()->samples() + CoreMechanic::MusicPlayer::DecodeFramesPerUpdate - 1) /
                           CoreMechanic::MusicPlayer::DecodeFramesPerUpdate;
    EXPECT_GE(frames, slices) << "a slice a frame";
    EXPECT_LE(frames, slices + 1);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
}

// The loudest 50 ms of a clip (its loudness as heard when it sounds), in dBFS.
double LoudestWindowDb(const Engine::AudioClip& clip) {
    const std::vector<int16_t>& data = clip.data();
    const size_t window = std::min(data.size(), static_cast<size_t>(clip.frequency() * clip.channels() / 20));
    double loudest = -200.0;
    for (size_t from = 0; from + window <= data.size(); from += window / 4) {
        loudest = std::max(loudest, Measure(data, from, from + window).rmsDb);
    }
    return loudest;
}

std::unique_ptr<Engine::AudioClip> LoadBaked(const std::string& file) {
    return Engine::AudioClip::Load((AssetsDir / "sounds" / file).string());
}

// Every sound the game plays, as baked. Every clip stays 1 dB or more under full scale, so nothing clips,
// and the music sits under the effects: each effect's loudest 50 ms is well over the music's loudness.
struct BakedClip {
    const char* file;
    int channels;
    int frequency;
    double minSeconds;
    double maxSeconds;
    double minRmsDb;  // the clip's loudness, over its whole length
    double maxRmsDb;
    double overMusicDb;  // how far its loudest 50 ms are over the music's loudness, at least
};

const BakedClip BakedClips[] = {
    {"pop1.wav", 1, 44100, 0.1, 0.3, -24.0, -14.0, 10.0},  {"pop2.wav", 1, 44100, 0.1, 0.3, -24.0, -14.0, 10.0},
    {"pop3.wav", 1, 44100, 0.1, 0.3, -24.0, -14.0, 10.0},  {"boom.wav", 1, 44100, 0.5, 1.2, -20.0, -11.0, 10.0},
    {"click.wav", 1, 44100, 0.02, 0.1, -26.0, -16.0, 4.0}, {"win.wav", 1, 44100, 1.0, 2.5, -24.0, -14.0, 10.0},
    {"music.ogg", 2, 32000, 20.0, 40.0, -31.0, -25.0, 0.0},
};

TEST(BakedSounds, EveryClipHasHeadroomItsLevelAndItsShape) {
    const double musicRmsDb = Measure(LoadBaked("music.ogg")->data()).rmsDb;
    for (const BakedClip& expected : BakedClips) {
        SCOPED_TRACE(expected.file);
        const std::unique_ptr<Engine::AudioClip> clip = LoadBaked(expected.file);
        EXPECT_EQ(clip->channels(), expected.channels);
        EXPECT_EQ(clip->frequency(), expected.frequency);
        EXPECT_GE(clip->lengthExact(), expected.minSeconds);
        EXPECT_LE(clip->lengthExact(), expected.maxSeconds);
        const Levels levels = Measure(clip->data());
        const double loudest = LoudestWindowDb(*clip);
        std::printf("  %-10s %6.3f s  peak %6.1f dBFS  RMS %6.1f dBFS  loudest 50 ms %6.1f dBFS  %7ju bytes\n",
                    expected.file, clip->lengthExact(), levels.peakDb, levels.rmsDb, loudest,
                    static_cast<uintmax_t>(fs::file_size(AssetsDir / "sounds" / expected.file)));
        EXPECT_LE(levels.peakDb, -1.0) << "no clipping";
        EXPECT_GE(levels.rmsDb, expected.minRmsDb);
        EXPECT_LE(levels.rmsDb, expected.maxRmsDb);
        EXPECT_GE(loudest - musicRmsDb, expected.overMusicDb) << "heard over the music";
    }
}

// How smoothly the wave of `channel` runs on from frame `a` through `b` into `c`: the size of its second
// difference there (a cut shows as a kink).
int Kink(const std::vector<int16_t>& data, size_t a, size_t b, size_t c, size_t channel) {
    return std::abs(data[2 * c + channel] - 2 * data[2 * b + channel] + data[2 * a + channel]);
}

// The music loops without a seam: it lasts whole beats to the sample, and where its end meets its start
// the wave runs on as smoothly as it does anywhere inside. (A cut anywhere else does show: the check can
// tell.)
TEST(BakedSounds, TheMusicLoopsWithoutASeam) {
    const std::unique_ptr<Engine::AudioClip> clip = LoadBaked("music.ogg");
    ASSERT_EQ(clip->channels(), 2);
    const int64_t beat = clip->frequency() * 3 / 4;  // 80 beats a minute
    EXPECT_EQ(clip->samples() % beat, 0) << clip->samples() << " frames";

    const std::vector<int16_t>& data = clip->data();
    const size_t frames = static_cast<size_t>(clip->samples());
    for (size_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        std::vector<int> kinks;
        for (size_t i = 2; i < frames; ++i) {
            kinks.push_back(Kink(data, i - 2, i - 1, i, channel));
        }
        std::sort(kinks.begin(), kinks.end());
        const int usual = kinks[kinks.size() * 99 / 100];
        const int seam = std::max(Kink(data, frames - 2, frames - 1, 0, channel), Kink(data, frames - 1, 0, 1, channel));
        EXPECT_LE(seam, usual) << "at the seam (the usual kink is " << usual << ")";

        // The same loop cut short by a third of a beat does show its cut.
        const size_t cut = frames - static_cast<size_t>(beat / 3);
        const int misplaced = std::max(Kink(data, cut - 2, cut - 1, 0, channel), Kink(data, cut - 1, 0, 1, channel));
        EXPECT_GT(misplaced, 2 * usual) << "a cut shows";
    }
}

class BakedIcons : public ::testing::TestWithParam<std::string> {};

// The one colour an icon is drawn in: dark ink (#2B2236), except the bodies meant to be tinted, drawn in
// white so that a tint shows as itself.
Engine::Color InkOf(const std::string& icon) {
    return icon == "star_fill" ? Engine::Color(1.0f, 1.0f, 1.0f, 1.0f)
                               : Engine::Color(0x2B / 255.0f, 0x22 / 255.0f, 0x36 / 255.0f, 1.0f);
}

// A square PNG with alpha: transparent corners, a good part of it in solid ink (its InkOf colour), a good
// part clear, and no other colour.
TEST_P(BakedIcons, IsASquareOfDarkInkOnTransparent) {
    const fs::path svg = AssetsDir / "art" / "icons" / (GetParam() + ".svg");
    ASSERT_TRUE(fs::exists(svg)) << svg << ": the drawing is committed";
    const auto png = Engine::Texture2D::FromFile(AssetsDir / "icons" / (GetParam() + ".png"),
                                                 /*readable=*/true);
    ASSERT_EQ(png->width(), png->height());
    ASSERT_GE(png->width(), 128);
    const int size = png->width();
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
        EXPECT_EQ(png->GetPixel(x, y).a, 0.0f) << "corner " << x << "," << y;
    }
    const Engine::Color expected = InkOf(GetParam());
    int ink = 0;
    int clear = 0;
    int offColour = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Engine::Color c = png->GetPixel(x, y);
            if (c.a == 0.0f) {
                ++clear;
                continue;
            }
            if (c.a >= 0.5f &&
                (std::abs(c.r - expected.r) > 0.02f || std::abs(c.g - expected.g) > 0.02f ||
                 std::abs(c.b - expected.b) > 0.02f)) {
                ++offColour;
            }
            if (c.a > 0.99f) {
                ++ink;
            }
        }
    }
    const int area = size * size;
    EXPECT_GT(ink, area / 10) << "chunky, not hairline";
    EXPECT_GT(clear, area / 5) << "a shape, not a filled square";
    // Faint antialiased edge pixels lose colour precision in the PNG's 8 bits; the rest is ink exactly.
    EXPECT_EQ(offColour, 0);
}

INSTANTIATE_TEST_SUITE_P(, BakedIcons,
                         ::testing::Values("gear", "restart", "star", "star_fill", "vibration", "next",
                                           "sound", "sound_off", "music", "color_guide", "color_symbols",
                                           "tap_hand", "gallery", "hint_bulb"),
                         [](const auto& info) { return info.param; });

// Every drawing in assets/art/icons is baked (the build globs them, so a new one needs no CMake edit).
TEST(BakedIconsFolder, HoldsAPngForEveryDrawing) {
    std::set<std::string> drawings;
    for (const auto& entry : fs::directory_iterator(AssetsDir / "art" / "icons")) {
        if (entry.path().extension() == ".svg") {
            drawings.insert(entry.path().stem().string());
        }
    }
    EXPECT_GE(drawings.size(), 7u);
    for (const std::string& drawing : drawings) {
        EXPECT_TRUE(fs::is_regular_file(AssetsDir / "icons" / (drawing + ".png"))) << drawing;
    }
}

// The colour-symbol atlas: one cell for each drawing in assets/art/symbols, as many as the game's symbols,
// square cells in the layout the shaders read (4 to a row, 3 rows); each a bold white shape on clear
// with a clear margin round it (bilinear sampling at a cell's edge takes nothing from its neighbour), and
// no two alike.
TEST(BakedSymbolAtlas, HoldsEveryDrawingAsABoldWhiteShapeInItsOwnCell) {
    using CoreMechanic::Paintings::ColorSymbols;
    int drawings = 0;
    for (const auto& entry : fs::directory_iterator(AssetsDir / "art" / "symbols")) {
        drawings += entry.path().extension() == ".svg" ? 1 : 0;
    }
    EXPECT_EQ(drawings, ColorSymbols::SymbolCount);
    const auto atlas = Engine::Texture2D::FromFile(AssetsDir / "textures" / "symbols.png", /*readable=*/true);
    const int cell = atlas->width() / ColorSymbols::AtlasColumns;
    ASSERT_GE(cell, 48);
    ASSERT_EQ(atlas->width(), cell * ColorSymbols::AtlasColumns);
    ASSERT_EQ(atlas->height(), cell * ColorSymbols::AtlasRows);
    std::set<std::vector<bool>> shapes;
    for (int symbol = 0; symbol < ColorSymbols::SymbolCount; ++symbol) {
        SCOPED_TRACE(symbol);
        const int x0 = (symbol % ColorSymbols::AtlasColumns) * cell;
        const int y0 = (ColorSymbols::AtlasRows - 1 - symbol / ColorSymbols::AtlasColumns) * cell;
        std::vector<bool> inked;
        int ink = 0;
        int margin = 0;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const Engine::Color c = atlas->GetPixel(x0 + x, y0 + y);
                const bool edge = x < 2 || y < 2 || x >= cell - 2 || y >= cell - 2;
                margin += edge && c.a > 0.0f ? 1 : 0;
                if (c.a >= 0.5f) {
                    EXPECT_GT(std::min({c.r, c.g, c.b}), 0.98f) << "white at " << x << "," << y;
                }
                ink += c.a > 0.99f ? 1 : 0;
                inked.push_back(c.a >= 0.5f);
            }
        }
        EXPECT_EQ(margin, 0) << "a clear margin";
        EXPECT_GT(ink, cell * cell / 5) << "bold";
        EXPECT_LT(ink, cell * cell * 3 / 4) << "a shape, not a filled cell";
        shapes.insert(inked);
    }
    EXPECT_EQ(shapes.size(), static_cast<size_t>(ColorSymbols::SymbolCount)) << "no two alike";
}

}  // namespace
