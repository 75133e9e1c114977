// Sounds are read from inside the sounds folder only.
#include "game/flow/SoundPlayer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "foundation/ConfigLoader.h"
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

}  // namespace
