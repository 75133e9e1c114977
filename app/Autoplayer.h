#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/core/PlayerLoop.h"
#include "engine/input/ScriptedInput.h"

namespace Engine {
class Button;
class Camera;
class Container;
class GameObject;
class PlayerPrefs;
class RectTransform;
class Scene;
}  // namespace Engine

namespace CoreMechanic {
class Gameplay;
class LevelManager;
namespace Dudes {
class BombManager;
class DudeManager;
class WaypointManager;
}  // namespace Dudes
}  // namespace CoreMechanic

// A developer tool that plays the game through the real input path: every frame (after the dudes have
// moved) it looks at the scene and, at a human pace, taps a dude that stands on an unpainted blob of its
// own colour, now and then a bomb, presses the next button of a finished painting and answers the
// rate-us prompt. It reads game state but acts only through scripted pointer input at screen positions,
// so every tap goes through the input service, the UI event system and the tap resolution as a player's
// would. Chaos mode adds random taps anywhere on the screen and restarts of levels.
//
// Its choices come from its own generator seeded with the run's seed, never from Engine::Random: the
// game's own draws stay the game's, and a run stays reproducible for a seed.
class Autoplayer {
public:
    struct Settings {
        int levels = 0;      // after this many won levels the application quits with status 0; 0: plays on
        bool chaos = false;  // random taps and restarts as well
        uint64_t seed = 0;
        std::map<int32_t, std::string> paintingNames;  // by hash code, for the won-level lines
        bool printWins = true;                         // one line per won level on stdout
        bool taps = true;  // false: it only watches, for TapPoints (no taps, no quit, no lines)
    };

    // `services` is the game scene's container; the game loop must have been started.
    Autoplayer(Engine::PlayerLoop& loop, Engine::Scene& scene, Engine::Container& services, Settings settings);
    ~Autoplayer();
    Autoplayer(const Autoplayer&) = delete;
    Autoplayer& operator=(const Autoplayer&) = delete;

    // LateUpdate, after the tasks: what the player sees at the end of a frame is what it taps next frame.
    static constexpr int LateUpdateOrder = 150;

    int WonLevels() const { return _won; }

    // Where it would tap now, in screen pixels from the bottom-left, without tapping: a prompt's close
    // button while one is up; the next button of a won level; else every dude standing on an unpainted blob
    // of its own colour, or when there has been none for a while, on any unpainted blob (none between
    // levels). For players from outside, such as the browser's test hook.
    std::vector<glm::vec2> TapPoints() const;
    // Between the level's completion and the press of next.
    bool Celebrating() const { return _phase == Phase::Celebrating; }

    // The painting folders under `paintingsDir`, by the hash code in their description (unreadable ones are
    // left out: the game itself reports those).
    static std::map<int32_t, std::string> PaintingNames(const std::filesystem::path& paintingsDir);

private:
    enum class Phase { Starting, Playing, Celebrating };
    struct Target {
        glm::vec2 screen{0.0f};
        bool bomb = false;
        bool ownColour = true;
    };

    // A small PCG generator: the same numbers on every platform and standard library.
    class Generator {
    public:
        explicit Generator(uint64_t seed);
        uint32_t Next();
        float Range(float min, float max);  // [min, max)
        bool Chance(float p);
        size_t Index(size_t count);

    private:
        uint64_t _state;
    };

    void Step();
    void OnLevelStarted();
    void OnCompleted();
    void OnLevelCompleted();
    void OnLevelRestarted();

    std::optional<glm::vec2> ButtonOnScreen(const Engine::Button& button) const;
    std::optional<glm::vec2> ButtonOnScreen(const Engine::GameObject& panel, const std::string& nameHint) const;
    std::optional<glm::vec2> ScreenCentre(const Engine::RectTransform& rect) const;
    bool OverScreenUI(glm::vec2 screen) const;
    bool DismissPanels();
    std::optional<glm::vec2> PanelCloseButton() const;
    bool PressNext();
    bool Restart();

    void FindTargets(bool anyColour, std::vector<Target>& targets) const;
    std::optional<glm::vec2> TapPoint(const Engine::GameObject& object, Engine::Camera& camera) const;
    void Tap(glm::vec2 screen);
    void Wait(float min, float max);

    Engine::PlayerLoop& _loop;
    Engine::Scene& _scene;
    Settings _settings;
    Engine::ScriptedInput _input;
    Generator _random;
    CoreMechanic::Gameplay& _gameplay;
    CoreMechanic::LevelManager& _levelManager;
    CoreMechanic::Dudes::DudeManager& _dudes;
    CoreMechanic::Dudes::BombManager& _bombs;
    CoreMechanic::Dudes::WaypointManager& _waypoints;
    Engine::PlayerPrefs& _prefs;
    bool _touch = false;  // fingers (the touch input service) or the left mouse button

    Phase _phase = Phase::Starting;
    double _now = 0.0;
    double _nextAction = 0.0;    // no action before this (scaled game time)
    double _levelStart = 0.0;    // first start of the level being played (restarts included)
    double _completedAt = 0.0;
    double _lastHit = 0.0;       // last tap on a dude or bomb, or the start of the attempt
    mutable double _ownColourSeen = 0.0;  // TapPoints: when it last found a dude on its own colour
    double _restartAt = -1.0;    // chaos: when to restart this attempt; negative: not this time
    int _level = 0;              // the level number of the level being played
    int _levelTaps = 0;
    int _restarts = 0;
    int _attempts = 0;
    int _won = 0;
    bool _waitLogged = false;
    // Step's lists, kept with their room from one look to the next.
    std::vector<Target> _targets, _dudeTargets, _bombTargets;
    mutable std::vector<Engine::Button*> _buttons;  // ButtonOnScreen's list of a panel's buttons

    Engine::Event<>::Id _startedId = 0, _completedId = 0, _levelCompletedId = 0, _restartedId = 0;
    Engine::PlayerLoop::SystemId _system = 0;
};
