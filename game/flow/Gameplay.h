#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "game/dudes/Waypoint.h"

namespace Configs {
class DudesConfig;
class PaintingsConfig;
}  // namespace Configs

namespace Engine {
class Instantiator;
class Texture2D;
}  // namespace Engine

namespace GameUI {
class IUIFactory;
namespace Interfaces {
class ILevelUI;
class IProgressBar;
}  // namespace Interfaces
}  // namespace GameUI

namespace CoreMechanic::Dudes {
class IClickable;
namespace Behaviours {
class BehaviourProvider;
}
}  // namespace CoreMechanic::Dudes

namespace CoreMechanic::Paintings {
class CanvasAnimation;
class IPainter;
class Painting;
class PaintingCanvas;
class PaintingCanvasUI;
}  // namespace CoreMechanic::Paintings

namespace CoreMechanic {

class ISoundPlayer;
class IVibrate;
class IWinCelebration;
class LevelManager;
class PaintingProvider;

// The level loop: starts a level with the current painting, waits until it is won (or restarted), shows
// the next button, records the win, plays the completion, and goes on with the next painting; and the
// taps on dudes and bombs, which paint or wash the blob they stand on. Owns the one canvas of the game.
class Gameplay {
public:
    using Painting = Paintings::Painting;

    // Copies the painting view template of the paintings config through `instantiator`.
    Gameplay(const Engine::Instantiator& instantiator, Paintings::IPainter& painter,
             PaintingProvider& paintingProvider, const Configs::PaintingsConfig& paintingsConfig,
             const Configs::DudesConfig& dudesConfig, Dudes::Behaviours::BehaviourProvider& behaviourProvider,
             GameUI::IUIFactory& uiFactory, ISoundPlayer& soundPlayer, IVibrate& vibrator,
             LevelManager& levelManager);
    ~Gameplay();
    Gameplay(const Gameplay&) = delete;
    Gameplay& operator=(const Gameplay&) = delete;

    // At the end of every level start, restarts included.
    Engine::Event<>& LevelStarted() { return _levelStarted; }
    // Once per won level, when the player leaves it, right after the win was recorded.
    Engine::Event<>& LevelCompleted() { return _levelCompleted; }
    // Once per won level, when its last paint has been laid (after LevelCompleted), with the canvas as the
    // player coloured it, before it is washed for the next painting.
    Engine::Event<const Paintings::PaintingCanvas&>& LevelPainted() { return _levelPainted; }
    // After a restart's wash-out, when the level has been cancelled.
    Engine::Event<>& LevelRestarted() { return _levelRestarted; }
    // At the end of every completion sequence, before the next level starts.
    Engine::Event<>& AdPlaceReached() { return _adPlaceReached; }

    // The endless loop; runs until `token` is cancelled. Started once, not awaited.
    Engine::Task<> GameLoop(Engine::CancellationToken token);

    // A developer's jump: ends the level being played as the restart button does (no win is recorded, even
    // while the next button waits), and the next level starts on painting `index` of the provider's
    // current cycle. A jump asked for during a restart's wash-out waits for it. Throws std::out_of_range
    // for an index outside the cycle.
    void PlayPainting(int index);
    // Ends the level being played as a restart does, and plays `painting` (a configured one) next, once;
    // then the provider's cycle goes on where it was (PaintingProvider::PlayNext).
    void PlayNow(Painting& painting);

    // What a won level sets off at the moment its last region is painted (none: nothing).
    void SetWinCelebration(IWinCelebration* celebration) { _celebration = celebration; }

    Painting& CurrentPainting() const { return *_currentPainting; }
    // Whether a won level's completion sequence (highlight sweep, wash-out) is under way.
    bool Completing() const { return _completing; }
    Paintings::PaintingCanvasUI& PaintingCanvasView() const { return *_paintingCanvas; }
    // The canvas, once the loop has started.
    Paintings::PaintingCanvas* Canvas() const { return _canvas.get(); }

    // The blob colour under a tapped thing: of five bilinear mask samples from `position` (normalized
    // canvas coordinates) onwards, 0.001 apart per unit of `direction`'s x and z, the first that at least
    // three of them match; transparent black when none does.
    static Engine::Color GetMaskColor(const Engine::Texture2D& mask, glm::vec2 position, glm::vec3 direction);
    // The vote itself.
    static Engine::Color MaskMajority(const std::array<Engine::Color, 5>& samples);

    // Steps `animation` once per frame, from the next frame on, until it ends. Nobody awaits or cancels it;
    // it also stops once the animation has ended by other means (finished by the painter), so that a pooled
    // animation reused for a new paint is never stepped by two drivers.
    static void Colorize(Paintings::CanvasAnimation& animation);

private:
    Engine::Task<> StartLevel(Painting& painting, Engine::CancellationToken token);
    Engine::Task<> WaitForCompletion(Engine::CancellationToken token);
    Engine::Task<> CompleteLevel(Engine::CancellationToken token);
    Engine::Task<> RestartLevel(Engine::CancellationToken token);
    // Moves the provider to a pending jump, if any; true when it did.
    bool TakeJump();
    void ApplyPaintingsModifiers();
    void OnClicked(Dudes::IClickable& clickable);

    Engine::Event<> _levelStarted;
    Engine::Event<> _levelCompleted;
    Engine::Event<const Paintings::PaintingCanvas&> _levelPainted;
    Engine::Event<> _levelRestarted;
    Engine::Event<> _adPlaceReached;
    // A restart, from the HUD's button or a jump.
    Engine::Event<> _restartRequested;

    Paintings::IPainter& _painter;
    const Configs::PaintingsConfig& _paintingsConfig;
    LevelManager& _levelManager;
    Paintings::PaintingCanvasUI* _paintingCanvas = nullptr;
    PaintingProvider& _paintingProvider;
    Dudes::Behaviours::BehaviourProvider& _behaviourProvider;
    ISoundPlayer& _soundPlayer;
    const Configs::DudesConfig& _dudesConfig;
    IVibrate& _vibrator;
    GameUI::IUIFactory& _uiFactory;
    IWinCelebration* _celebration = nullptr;
    std::unique_ptr<Paintings::PaintingCanvas> _canvas;
    // The level's waypoints, built at its start into the room the last level left.
    std::vector<Dudes::Waypoint> _waypoints;
    // Held in place: a pooled source, made per level without the heap.
    std::optional<Engine::CancellationTokenSource> _levelCts;
    GameUI::Interfaces::ILevelUI* _levelUI = nullptr;
    GameUI::Interfaces::IProgressBar* _progressBar = nullptr;
    bool _animateTransition = false;
    Painting* _currentPainting = nullptr;
    uint64_t _clickSubscription = 0;
    std::optional<int> _jumpTo;
    bool _restarting = false;
    bool _completing = false;
};

}  // namespace CoreMechanic
