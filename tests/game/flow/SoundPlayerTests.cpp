// Sounds are read from inside the sounds folder only; with sound off nothing plays, the player's own clips
// neither; world sounds are panned by their place across the screen; the music loops on its own switch.
#include "game/flow/SoundPlayer.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "foundation/ConfigLoader.h"
#include "game/flow/MusicPlayer.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// <tmp>/assets/sounds/pop.wav links to <tmp>/outside/pop.wav.
TEST(SoundPlayerFiles, ASoundLinkedFromOutsideIsRefusedAtPreloadAndNeverPlayed) {
    const fs::path dir = fs::temp_directory_path() / ("pd-sounds-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets" / "sounds");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "outside" / "pop.wav") << "not for the game";
    fs::create_symlink(dir / "outside" / "pop.wav", dir / "assets" / "sounds" / "pop.wav");

    TestWorld world;
    auto& object = world.scene.CreateGameObject("SoundPlayer");
    auto& player = object.AddComponent<CoreMechanic::SoundPlayer>(object.AddComponent<Engine::AudioSource>(),
                                                                  dir / "assets");
    try {
        player.Preload({"Sounds/pop"});
        ADD_FAILURE() << "a sound from outside the assets was preloaded";
    } catch (const Configs::ConfigError& e) {
        EXPECT_NE(
            std::string(e.what()).find("pop.wav: \"Sounds/pop\" leads outside " + (dir / "assets").string()),
            std::string::npos)
            << e.what();
    }
    player.SetEnabled(true);
    const Engine::LogCapture log;
    player.PlaySound("Sounds/pop");
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "leads outside"), 1u);
    fs::remove_all(dir);
}

// A folder <tmp>/assets/sounds with short mono WAV files of the given names and lengths, gone with it.
class SoundsFolder {
public:
    explicit SoundsFolder(const std::vector<std::pair<std::string, double>>& clips) {
        fs::remove_all(_dir);
        fs::create_directories(_dir / "sounds");
        for (const auto& [name, seconds] : clips) {
            Write(_dir / "sounds" / (name + ".wav"), seconds);
        }
    }
    ~SoundsFolder() { fs::remove_all(_dir); }
    SoundsFolder(const SoundsFolder&) = delete;
    SoundsFolder& operator=(const SoundsFolder&) = delete;
    const fs::path& assets() const { return _dir; }

private:
    static void Put(std::ofstream& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }
    static void Write(const fs::path& file, double seconds) {
        const auto frames = static_cast<uint32_t>(seconds * 8000);
        std::ofstream out(file, std::ios::binary);
        out.write("RIFF", 4);
        Put(out, 36 + frames * 2, 4);
        out.write("WAVEfmt ", 8);
        Put(out, 16, 4);
        Put(out, 1, 2);
        Put(out, 1, 2);
        Put(out, 8000, 4);
        Put(out, 16000, 4);
        Put(out, 2, 2);
        Put(out, 16, 2);
        out.write("data", 4);
        Put(out, frames * 2, 4);
        for (uint32_t i = 0; i < frames; ++i) {
            Put(out, static_cast<uint16_t>(i % 2 == 0 ? 1000 : -1000), 2);
        }
    }
    fs::path _dir = fs::temp_directory_path() / ("pd-sound-clips-" + std::to_string(::getpid()));
};

// The sound switch silences everything the sound player plays: the death sounds, and the boom, the click
// and the win jingle too; on, each plays.
TEST(SoundPlayerSwitch, OffSilencesEveryClipOnPlaysEach) {
    const SoundsFolder folder({{"pop", 0.1}, {"boom", 0.1}, {"click", 0.1}, {"win", 0.1}});
    Engine::NullAudioDevice device;
    TestWorld world;
    Engine::AudioSystem system{world.loop, device};
    auto& object = world.scene.CreateGameObject("SoundPlayer");
    auto& player = object.AddComponent<CoreMechanic::SoundPlayer>(object.AddComponent<Engine::AudioSource>(),
                                                                  folder.assets());
    const std::vector<std::pair<const char*, std::function<void()>>> plays = {
        {"death sound", [&] { player.PlaySoundAt("Sounds/pop", 0.3f); }},
        {"boom", [&] { player.PlaySoundAt(CoreMechanic::ISoundPlayer::BoomClip, -0.6f); }},
        {"click", [&] { player.PlayClick(); }},
        {"win", [&] { player.PlayWin(); }},
    };
    const Engine::LogCapture log;
    for (const bool enabled : {false, true}) {
        player.SetEnabled(enabled);
        for (const auto& [what, play] : plays) {
            SCOPED_TRACE(std::string(what) + (enabled ? " with sound on" : " with sound off"));
            play();
            EXPECT_EQ(device.activeVoiceCount(), enabled ? 1 : 0);
            world.Step(12);  // 0.2 s: over
            EXPECT_EQ(device.activeVoiceCount(), 0);
        }
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u) << "every clip was found";
}

// A world sound's pan from its place across the screen: the edges gently to the sides, the middle centred.
TEST(SoundPan, FollowsTheScreenPositionGently) {
    const std::pair<float, float> cases[] = {
        {0.0f, -0.6f}, {0.25f, -0.3f}, {0.5f, 0.0f}, {0.75f, 0.3f}, {1.0f, 0.6f},
        {-0.3f, -0.6f}, {1.4f, 0.6f},  // beyond the edges, as at them
    };
    for (const auto& [x, pan] : cases) {
        EXPECT_NEAR(CoreMechanic::ISoundPlayer::PanAcross(x), pan, 1e-6f) << x;
    }
}

class MusicPlayerTest : public ::testing::Test {
protected:
    Engine::NullAudioDevice device;
    TestWorld world;
    Engine::AudioSystem system{world.loop, device};

    CoreMechanic::MusicPlayer& MakePlayer(const fs::path& assets) {
        auto& object = world.scene.CreateGameObject("MusicPlayer");
        return object.AddComponent<CoreMechanic::MusicPlayer>(object.AddComponent<Engine::AudioSource>(), assets);
    }
};

// On and begun, the music starts a few frames later, loops past its end and stops at once when switched
// off; switched on again it starts over. Not begun, or off, it never starts.
TEST_F(MusicPlayerTest, LoopsWhileOnStopsAtOnceWhenOffAndWaitsForTheGame) {
    const SoundsFolder folder({{"music", 0.5}});
    CoreMechanic::MusicPlayer& music = MakePlayer(folder.assets());
    music.SetEnabled(true);
    world.Step(10);
    EXPECT_FALSE(music.IsPlaying()) << "not before the game is up";
    EXPECT_EQ(music.clip(), nullptr) << "nor loaded";

    music.Begin();
    world.Step(CoreMechanic::MusicPlayer::StartDelayFrames);
    EXPECT_FALSE(music.IsPlaying()) << "the first frames are the game's";
    world.Step();
    EXPECT_TRUE(music.IsPlaying());
    world.Step(60);  // 1 s: twice its length
    EXPECT_TRUE(music.IsPlaying()) << "it loops";

    music.SetEnabled(false);
    EXPECT_FALSE(music.IsPlaying()) << "stopped at once";
    EXPECT_EQ(device.activeVoiceCount(), 0);
    world.Step(5);
    EXPECT_FALSE(music.IsPlaying());

    music.SetEnabled(true);
    world.Step();
    EXPECT_TRUE(music.IsPlaying()) << "on again";
    EXPECT_LT(music.gameObject().GetComponent<Engine::AudioSource>()->time(), 0.1f) << "from its start";
}

TEST_F(MusicPlayerTest, OffAtTheStartNeverPlaysAndAMissingFileWarnsOnce) {
    const SoundsFolder folder({});
    CoreMechanic::MusicPlayer& music = MakePlayer(folder.assets());
    music.Begin();
    world.Step(10);
    EXPECT_FALSE(music.IsPlaying());

    const Engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        music.SetEnabled(true);
        world.Step(CoreMechanic::MusicPlayer::StartDelayFrames + 2);
        EXPECT_FALSE(music.IsPlaying());
        music.SetEnabled(false);
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "no music file"), 1u);
}

}  // namespace
