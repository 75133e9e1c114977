#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/platform/Session.h"

namespace Engine {
class AudioDevice;
class GraphicsContext;
class IPrefsBackend;
class PlayerLoop;
}  // namespace Engine
class GameScene;

// What the platform's main() hands the game: made by it, outliving the session.
struct GamePlatform {
    Engine::GraphicsContext* graphics = nullptr;  // null: nothing is drawn (the canvas still needs one)
    Engine::IPrefsBackend* store = nullptr;
    std::string storeName;                        // where the store lives, for the closing line
    std::unique_ptr<Engine::AudioDevice> audio;   // the session owns the device from here
    bool realTime = false;                        // frames follow a clock (a window, a browser tab)
    // A line the player should see when the game cannot start or stops on bad assets (stderr has it too).
    std::function<void(const std::string&)> showError;
};

// The whole program as one object: the store, configs, graphics, audio, input, the frame loop and the
// scenes. The window, headless and browser drivers call RunFrame; Finish tears down, makes the last save
// and gives the exit status.
class GameSession final : public Engine::Session {
public:
    // Sets everything up and starts loading. Null when start-up failed; `status` then holds the exit status
    // and the reason has been reported (stderr and the platform's showError).
    static std::unique_ptr<GameSession> Start(const Options& options, GamePlatform platform, int& status);
    ~GameSession() override;

    bool RunFrame(double deltaTime) override;

    // Ends the session (once): scenes and their tasks go, the store is saved a last time. The exit status.
    int Finish();

    // For tools that watch the game from outside (the browser's test hook): the game scene once the
    // loading screen has handed over (else null, and null after Finish), and the frame loop (only before
    // Finish).
    GameScene* Game() const;
    Engine::PlayerLoop& Loop() const;

private:
    struct State;
    explicit GameSession(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};
