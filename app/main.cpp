// Paint Dudes: command line, project scope and the frame loop driver.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SqlitePrefsBackend.h"
#include "engine/tween/TweenManager.h"
#include "foundation/BombsConfig.h"
#include "foundation/ConfigLoader.h"
#include "foundation/DudesConfig.h"
#include "foundation/EnvironmentConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/UIConfig.h"

namespace {

struct Options {
    bool headless = false;
    long frames = 0;
    std::string dataDir;
    std::string assetsDir = PD_DEFAULT_ASSETS;
    std::optional<int32_t> seed;
    bool reset = false;
    bool verbose = false;
};

// Exit statuses: 0 success, 1 unexpected failure, 2 bad arguments or bad assets.
constexpr int ExitBadInput = 2;

struct LoadedConfigs {
    Configs::DudesConfig dudes;
    Configs::BombsConfig bombs;
    Configs::PaintingsConfig paintings;
    Configs::EnvironmentConfig environment;
    Configs::UIConfig ui;
};

LoadedConfigs LoadConfigs(const std::filesystem::path& assets) {
    const auto dir = assets / "configs";
    return LoadedConfigs{
        Configs::DudesConfig::Load(dir / Configs::DudesConfig::FileName),
        Configs::BombsConfig::Load(dir / Configs::BombsConfig::FileName),
        Configs::PaintingsConfig::Load(dir / Configs::PaintingsConfig::FileName),
        Configs::EnvironmentConfig::Load(dir / Configs::EnvironmentConfig::FileName),
        Configs::UIConfig::Load(dir / Configs::UIConfig::FileName),
    };
}

int Run(const Options& options) {
    Engine::Log::SetMinimumLevel(options.verbose ? Engine::LogLevel::Debug : Engine::LogLevel::Info);
    if (options.seed) {
        Engine::Random::InitState(*options.seed);
    }

    const std::filesystem::path assets(options.assetsDir);
    if (!std::filesystem::is_directory(assets)) {
        std::fprintf(stderr, "paintdudes: assets folder %s not found\n", assets.string().c_str());
        return ExitBadInput;
    }
    std::optional<LoadedConfigs> configs;
    try {
        configs.emplace(LoadConfigs(assets));
    } catch (const Configs::ConfigError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
        return ExitBadInput;
    }

    const std::string dataDir = Engine::ResolveDataDirectory(options.dataDir, "paint-dudes");
    Engine::SqlitePrefsBackend store((std::filesystem::path(dataDir) / "prefs.sqlite3").string());
    Engine::PlayerPrefs prefs(store);
    if (options.reset) {
        prefs.DeleteAll();
        prefs.Save();
        Engine::Log::Info("saved progress deleted");
    }

    Engine::PlayerLoop loop;
    Engine::TweenManager tweens;
    loop.AddSystem(Engine::LoopPhase::Tweens, 0, [&tweens] { tweens.Update(Engine::Time::deltaTime()); });
    loop.AddSystem(Engine::LoopPhase::Cleanup, 100, [&prefs] { prefs.CommitFrame(); });
    {
        Engine::Scene scene(loop, "Game");
        // The game scene fills in as the game's parts land; until then the loop runs empty frames.
        const long frames = options.frames > 0 ? options.frames : 120;
        if (!options.headless) {
            Engine::Log::Info("no window yet in this build: running headless");
        }
        for (long i = 0; i < frames; ++i) {
            loop.RunFrame(1.0 / 60.0);  // headless: fixed frames, reproducible for a seed
        }
        std::printf("Paint Dudes: %ld frames, %zu paintings configured, %d max dudes, store %s%s\n", frames,
                    configs->paintings.PaintingNames().size(), configs->dudes.MaxDudes(), store.Path().c_str(),
                    prefs.IsPersistent() ? "" : " (not persistent)");
        // Suspended tasks may still refer to the scene's objects: they go before the scene does.
        loop.Tasks().DestroyDetached();
    }
    prefs.Save();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Paint Dudes: tap the dudes to paint the picture."};
    Options options;
    app.add_flag("--headless", options.headless, "No window; fixed 1/60 s frames");
    app.add_option("--frames", options.frames, "Stop after N frames")->check(CLI::Range(1L, 1000000000L));
    app.add_option("--data-dir", options.dataDir, "Where the store and logs live");
    app.add_option("--assets", options.assetsDir, "Where assets are read from")->check(CLI::ExistingDirectory);
    app.add_option("--seed", options.seed, "Seed of the global random generator");
    app.add_flag("--reset", options.reset, "Delete saved progress first");
    app.add_flag("-v,--verbose", options.verbose, "Debug logging");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return ExitBadInput;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paintdudes: unexpected failure: %s\n", e.what());
        return 1;
    }
}
