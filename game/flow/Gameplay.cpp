#include "game/flow/Gameplay.h"

#include <stdexcept>
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "foundation/DudesConfig.h"
#include "foundation/ExecuteAnyway.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/Utils.h"
#include "foundation/VectorUtils.h"
#include "game/dudes/BehaviourProvider.h"
#include "game/dudes/IClickable.h"
#include "game/dudes/Waypoint.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/flow/IWinCelebration.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PaintingProvider.h"
#include "game/paintings/CanvasAnimation.h"
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/IPainter.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/paintings/PaintingError.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"

namespace CoreMechanic {

using Engine::CancellationToken;
using Engine::Color;
using Engine::Task;
using Paintings::CanvasAnimation;

namespace {

// Steps `animation` once per frame from the next frame on until it ends. It also stops once the animation
// has ended under it (the painter finishes animations at once and raises Finished), so that a pooled
// animation reused for a new paint is never stepped by two drivers.
Task<> DriveAnimation(CanvasAnimation& animation, CancellationToken token) {
    const uint64_t ends = animation.Ends();
    do {
        co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update, token);
    } while (animation.Ends() == ends && animation.MoveNext());
}

// `wanted` (the provider's Current, or about to be) with its pictures loaded, to start a level on. A
// painting that cannot be loaded is skipped with a warning (its one-line fault names the file), and the
// next of the cycle that has not failed is taken instead: the game never starts a level it cannot play.
// When no painting of the cycle can be played, the run ends with the fault (status 2) and this throws it.
// A painting whose files have not arrived yet (the browser fetches the later ones after the start) is
// waited for, a frame at a time, while the game goes on drawing.
Task<Paintings::Painting*> TakeUp(PaintingProvider& provider, Paintings::Painting& wanted,
                                  Engine::CancellationToken token) {
    Paintings::Painting* painting = &wanted;
    while (true) {
        while (painting->Pending()) {
            co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update, token);
        }
        try {
            if (!painting->IsLoaded() && !painting->LoadFailure()) {
                // The residency brings it in ahead (a step a frame); here it all comes in one frame.
                Engine::Log::Debug("painting " + std::to_string(painting->HashCode()) + " loaded on the spot");
            }
            painting->Load();
            co_return painting;
        } catch (const Paintings::PaintingError& e) {
            const std::vector<Paintings::Painting*>& cycle = provider.CurrentCycle();
            const int count = static_cast<int>(cycle.size());
            int next = -1;
            for (int step = 1; step <= count && next < 0; ++step) {
                const int index = (provider.Position() + step) % count;
                if (!cycle[static_cast<size_t>(index)]->LoadFailure()) {
                    next = index;
                }
            }
            if (next < 0) {
                Engine::Log::Error(std::string(e.what()) + " (and no other painting can be played)");
                Engine::Application::Quit(2);  // bad input, as a broken painting at start-up is
                throw;
            }
            Engine::Log::Warning(std::string(e.what()) + " (this painting is skipped)");
            provider.JumpTo(next);
            painting = &provider.Current();
        }
    }
}

// Blocks of one size kept for the next request once given back: the state a level's wait shares with its
// handlers comes and goes once a level, and only a few are ever alive at once (a handler of the last
// level's button may still hold its own). Main thread only, like the waits.
template <class T>
struct WaitStateAllocator {
    using value_type = T;
    WaitStateAllocator() = default;
    template <class U>
    WaitStateAllocator(const WaitStateAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n == 1 && s_free != nullptr) {
            return reinterpret_cast<T*>(std::exchange(s_free, s_free->next));
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1) {
            s_free = ::new (static_cast<void*>(p)) Free{s_free};
            return;
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const WaitStateAllocator<U>&) const noexcept {
        return true;
    }

private:
    struct Free {
        Free* next;
    };
    static_assert(sizeof(T) >= sizeof(Free) && alignof(T) >= alignof(Free));
    static inline Free* s_free = nullptr;
};

// What a level's wait shares with its handlers, which outlive the wait's frame when it is cancelled.
struct LevelWaitState {
    bool ended = false;
    bool clicked = false;
    // A restart asked for while this level was played: its cancellation ends the wait (after the
    // restart's wash-out), and no win is recorded, whatever phase the wait has reached by then.
    bool restarted = false;
    bool starsActive = false;
    bool celebrating = false;
    GameUI::Interfaces::INextButton* nextButton = nullptr;
    uint64_t restartId = 0;
};

// The few wait states ever alive at once, made and given back at set-up: a warm game's waits take theirs
// from the kept blocks.
constexpr size_t WaitStatesKept = 3;

void KeepWaitStates() {
    std::array<std::shared_ptr<LevelWaitState>, WaitStatesKept> states;
    for (auto& state : states) {
        state = std::allocate_shared<LevelWaitState>(WaitStateAllocator<LevelWaitState>());
    }
}

// Runs the tapped thing's handler; a copy, since the handler may end the thing that holds it.
void RunOnHandled(const Dudes::IClickable& clickable) {
    const std::function<void()> onHandled = clickable.OnHandled();
    if (onHandled) {
        onHandled();
    }
}

}  // namespace

Gameplay::Gameplay(const Engine::Instantiator& instantiator, Paintings::IPainter& painter,
                   PaintingProvider& paintingProvider, const Configs::PaintingsConfig& paintingsConfig,
                   const Configs::DudesConfig& dudesConfig, Dudes::Behaviours::BehaviourProvider& behaviourProvider,
                   GameUI::IUIFactory& uiFactory, ISoundPlayer& soundPlayer, IVibrate& vibrator,
                   LevelManager& levelManager)
    : _painter(painter),
      _paintingsConfig(paintingsConfig),
      _levelManager(levelManager),
      _paintingProvider(paintingProvider),
      _behaviourProvider(behaviourProvider),
      _soundPlayer(soundPlayer),
      _dudesConfig(dudesConfig),
      _vibrator(vibrator),
      _uiFactory(uiFactory) {
    _currentPainting = &_paintingProvider.Current();
    size_t mostRegions = 0;
    for (const Paintings::Painting* painting : _paintingProvider.CurrentCycle()) {
        mostRegions = std::max(mostRegions, painting->Blobs().size());
    }
    _waypoints.reserve(mostRegions);
    KeepWaitStates();
    Engine::GameObject& view = instantiator.Instantiate(_paintingsConfig.Canvas());
    _paintingCanvas = view.GetComponentInChildren<Paintings::PaintingCanvasUI>(/*includeInactive=*/true);
    if (_paintingCanvas == nullptr) {
        throw std::runtime_error("template '" + _paintingsConfig.Canvas() + "' has no PaintingCanvasUI");
    }
    _clickSubscription =
        _levelManager.PlayerClicked().Subscribe([this](Dudes::IClickable& clickable) { OnClicked(clickable); });
}

Gameplay::~Gameplay() { _levelManager.PlayerClicked().Unsubscribe(_clickSubscription); }

Task<> Gameplay::GameLoop(CancellationToken token) {
    Engine::Time::SetTargetFrameRate(60);
    _currentPainting = co_await TakeUp(_paintingProvider, _paintingProvider.Current(), token);
    _canvas = _painter.CreateCanvas(Paintings::CreateCanvasParameters(*_currentPainting));
    _levelUI = &_uiFactory.GetLevelUI();
    _progressBar = &_uiFactory.GetProgressBar();
    // The HUD stays for the whole scene; should it ever go, the loop stops talking to it.
    _levelUI->Closed().Subscribe([this] { _levelUI = nullptr; });
    _progressBar->Closed().Subscribe([this] { _progressBar = nullptr; });
    // Restarts come from the HUD's button, outside the loop's own run: they belong with the loop to the
    // scene that started it, so that the scene destroys them before its services.
    const uint64_t scope = Engine::TaskScope::Current() != nullptr ? Engine::TaskScope::Current()->Id() : 0;
    _restartRequested.Subscribe([this, token, scope] {
        const Engine::TaskScope::Enter inScope(scope);
        RestartLevel(token).Forget();
    });
    _levelUI->RestartClicked().Subscribe([this] { _restartRequested.Invoke(); });

    while (!token.IsCancellationRequested()) {
        try {
            co_await StartLevel(*_currentPainting, token);
            co_await WaitForCompletion(_levelCts->Token());
            co_await CompleteLevel(token);
            _currentPainting = &_paintingProvider.Current();
        } catch (const Engine::OperationCanceledException&) {
            // A restart (or the end of the scene): the same painting again, shown without the fade-in.
            _animateTransition = false;
        }
        if (TakeJump() || _paintingProvider.HasPlayNext()) {
            _currentPainting = &_paintingProvider.Current();
        }
        // The wash-out of a won level outlasts its completion: finished here, it cannot paint white over
        // the next level's first taps.
        _painter.FinishAllAnimations();
        _painter.ErasePaint(*_canvas);
        _currentPainting = co_await TakeUp(_paintingProvider, *_currentPainting, token);
        _canvas->SetPainting(*_currentPainting);
    }
}

Task<> Gameplay::StartLevel(Painting& painting, CancellationToken token) {
    if (_levelUI != nullptr) {
        _levelUI->SetLevel(_paintingProvider.PaintingsCollected());
    }
    _levelCts.emplace(Engine::CancellationTokenSource::CreateLinkedTokenSource(token));
    _paintingCanvas->Display(*_canvas);
    if (_animateTransition) {
        co_await _paintingCanvas->AnimateShow(0.5f);
    }
    _waypoints.clear();
    for (const Paintings::Blob& blob : painting.Blobs()) {
        _waypoints.push_back(_paintingCanvas->GetWaypoint(blob));
    }
    if (_progressBar != nullptr) {
        _progressBar->SetTarget(static_cast<int>(_waypoints.size()));
    }
    ApplyPaintingsModifiers();
    _levelManager.BeginLevel(_behaviourProvider[painting.Behaviour()], painting.ActivePalette(), _waypoints,
                             _levelCts->Token());
    // The regions painted when the game was last closed mid-level, back at once.
    if (_paintingProvider.InProgress().Begin(painting, _painter, *_canvas, _levelManager) > 0 && _progressBar) {
        _progressBar->SetProgress(_levelManager.VisitedWaypointCount());
    }
    _levelStarted.Invoke();
}

void Gameplay::ApplyPaintingsModifiers() {
    Painting& painting = *_currentPainting;
    if (painting.Modifiers().empty()) {
        return;
    }
    size_t k = 0;
    for (const Paintings::Modifier modifier : painting.Modifiers()) {
        switch (modifier) {
            case Paintings::Modifier::None: break;
            case Paintings::Modifier::PaintBlob: {
                const std::vector<Color>& palette = painting.ActivePalette();
                // The loader refuses a painting that paints with an empty palette.
                const Color color = palette.at(k);
                _painter.PaintBlob(*_canvas, color, color, glm::vec2(0.0f), 0.0f).MoveNext();
                k = (k + 1) % palette.size();
                break;
            }
            default:
                throw std::logic_error("modifier " + std::to_string(static_cast<int>(modifier)) +
                                       " is not implemented");
        }
    }
    _painter.FinishAllAnimations();
}

Task<> Gameplay::WaitForCompletion(CancellationToken token) {
    using State = LevelWaitState;
    auto state = std::allocate_shared<State>(WaitStateAllocator<State>());
    // A resumed level may be complete from its start.
    state->ended = _levelManager.TotalWaypointCount() > 0 && _levelManager.NotVisitedWaypointCount() == 0;
    // The frame keeps `state`; predicates handed to a wait capture a plain pointer (GCC 12 can destroy a
    // temporary closure of a co_await expression twice, which would drop a shared owner too many times).
    State* const s = state.get();
    // A restart already under way (pressed during the previous level's completion) ends this level too.
    state->restarted = _restarting;

    // A restart (or a jump) from the level's first frame on, also while the level's end and the 0.5 s
    // delay are awaited: the restart cancels the level only after its wash-out, by which time the wait
    // may have moved on to the next button.
    auto onRestart = [this, state] {
        _restartRequested.Unsubscribe(state->restartId);
        state->restarted = true;
        if (state->nextButton != nullptr) {
            state->nextButton->Hide();
        }
        if (state->starsActive) {
            _paintingCanvas->FadeStars();
        }
        if (state->celebrating && _celebration != nullptr) {
            _celebration->Stop();
        }
    };
    state->restartId = _restartRequested.Subscribe(onRestart);
    // The guards below run before the frame lets `state` go: a plain pointer does (and is small enough for
    // a std::function to hold in place).
    Tools::ExecuteAnyway forgetRestart([this, s] { _restartRequested.Unsubscribe(s->restartId); });

    Engine::Event<>& completed = _levelManager.Completed();
    const auto completedId = completed.Subscribe([state] { state->ended = true; });
    {
        Tools::ExecuteAnyway unsubscribe([&completed, completedId] { completed.Unsubscribe(completedId); });
        co_await Engine::WaitUntil([s] { return s->ended; }, token);
    }
    // The win is celebrated at once, unless a restart under way is about to wash it out.
    if (_celebration != nullptr && !state->restarted) {
        state->celebrating = true;
        _celebration->Begin(*_currentPainting, *_paintingCanvas);
    }
    co_await Engine::Delay(0.5, token);

    // The exit action: runs however the wait below ends (the click, or the end of the scene), unless a
    // restart was asked for.
    Tools::ExecuteAnyway context;
    if (!state->restarted) {
        state->nextButton = &_uiFactory.GetNextButton();
        state->nextButton->Clicked().Subscribe([state] { state->clicked = true; });
        state->nextButton->Closed().Subscribe([state] { state->nextButton = nullptr; });
        context = Tools::ExecuteAnyway([this, s] {
            if (s->restarted) {
                return;
            }
            if (s->nextButton != nullptr) {
                s->nextButton->Hide();
            }
            _paintingProvider.MoveNext();
            _paintingCanvas->FadeStars();
            _levelCompleted.Invoke();
        });
        _paintingCanvas->ActivateStars();
        state->starsActive = true;
    }
    // Without a button (a restart is under way) only the restart's cancellation ends the wait.
    co_await Engine::WaitUntil([s] { return s->clicked && !s->restarted; }, token);
}

Task<> Gameplay::CompleteLevel(CancellationToken token) {
    _completing = true;
    Tools::ExecuteAnyway completed([this] { _completing = false; });
    _levelManager.CompleteLevel();
    _levelCts->Cancel();
    _animateTransition = true;
    _painter.FinishAllAnimations();
    _levelPainted.Invoke(*_canvas);
    co_await Engine::Delay(0.2, token);
    co_await _paintingCanvas->AnimateComplete(token);
    co_await Engine::Delay(0.35, token);
    const float paintTime = _paintingsConfig.PaintTime();
    Colorize(_painter.ClearAllBlobs(*_canvas, glm::vec2(0.5f), 2.0f * paintTime));
    _paintingCanvas->AnimateHide(0.5f * paintTime);
    co_await Engine::Delay(paintTime, token);
    _adPlaceReached.Invoke();
}

Task<> Gameplay::RestartLevel(CancellationToken token) {
    _restarting = true;
    _paintingProvider.InProgress().Clear();
    if (_levelUI != nullptr) {
        _levelUI->SetRestartInteractable(false);
    }
    _levelManager.CompleteLevel();
    _painter.FinishAllAnimations();
    co_await DriveAnimation(_painter.ClearAllBlobs(*_canvas, glm::vec2(0.5f), _paintingsConfig.PaintTime()), token);
    if (_levelCts) {
        _levelCts->Cancel();
    }
    if (_levelUI != nullptr) {
        _levelUI->SetRestartInteractable(true);
    }
    _restarting = false;
    _levelRestarted.Invoke();
}

void Gameplay::PlayPainting(int index) {
    const int count = static_cast<int>(_paintingProvider.CurrentCycle().size());
    if (index < 0 || index >= count) {
        throw std::out_of_range("Gameplay: no painting " + std::to_string(index) + " in a cycle of " +
                                std::to_string(count));
    }
    if (!_levelCts) {
        // The loop has not started: its first level is the chosen one.
        _paintingProvider.JumpTo(index);
        _currentPainting = &_paintingProvider.Current();
        return;
    }
    _jumpTo = index;
    // A restart's wash-out under way, or a won level's completion, ends the level anyway; the loop takes
    // the jump when it does. Another restart now would cancel the next level instead.
    if (_restarting || _levelCts->IsCancellationRequested()) {
        return;
    }
    _restartRequested.Invoke();
}

void Gameplay::PlayNow(Painting& painting) {
    _paintingProvider.PlayNext(painting);
    if (!_levelCts) {
        _currentPainting = &_paintingProvider.Current();
    } else if (!_restarting && !_levelCts->IsCancellationRequested()) {
        _restartRequested.Invoke();  // otherwise the level is ending anyway, and the loop takes it then
    }
}

bool Gameplay::TakeJump() {
    if (!_jumpTo) {
        return false;
    }
    const int index = *_jumpTo;
    _jumpTo.reset();
    if (index >= static_cast<int>(_paintingProvider.CurrentCycle().size())) {
        // A cycle ended since the jump was asked for and the new one is shorter.
        Engine::Log::Warning("Gameplay: painting " + std::to_string(index) + " is no longer in the cycle; not jumping");
        return false;
    }
    _paintingProvider.JumpTo(index);
    return true;
}

void Gameplay::Colorize(CanvasAnimation& animation) { DriveAnimation(animation, CancellationToken::None()).Forget(); }

void Gameplay::OnClicked(Dudes::IClickable& clickable) {
    const glm::vec2 position = _paintingCanvas->GetViewportPosition(clickable.Position());
    const Color maskColor = GetMaskColor(_currentPainting->MaskTexture(), position, clickable.Direction());
    const Dudes::ClickHandleStrategy strategy = clickable.Handle(maskColor);
    const float paintTime = _paintingsConfig.PaintTime();
    // The sound comes from where the tap was: the picture spans (nearly) the screen's width.
    const float pan = ISoundPlayer::PanAcross(position.x);
    switch (strategy) {
        case Dudes::ClickHandleStrategy::PaintBlob: {
            _vibrator.VibrateLight();
            _soundPlayer.PlaySoundAt(Tools::Utils::GetRandom(_dudesConfig.DeathSounds()), pan);
            _levelManager.SetWaypointVisited(maskColor, clickable.Color());
            _paintingProvider.InProgress().Painted(maskColor, clickable.Color());
            Colorize(_painter.PaintBlob(*_canvas, maskColor, clickable.Color(), position, paintTime));
            RunOnHandled(clickable);
            break;
        }
        case Dudes::ClickHandleStrategy::ClearBlob: {
            _vibrator.VibrateMedium();
            _soundPlayer.PlaySoundAt(ISoundPlayer::BoomClip, pan);
            _levelManager.ClearWaypoint(maskColor);
            _paintingProvider.InProgress().Washed(maskColor);
            Colorize(_painter.PaintBlob(*_canvas, maskColor, Color::White(), position, paintTime));
            RunOnHandled(clickable);
            break;
        }
        case Dudes::ClickHandleStrategy::None: break;
        default:
            throw std::out_of_range("ClickHandleStrategy " + std::to_string(static_cast<int>(strategy)));
    }
    if (_progressBar != nullptr) {
        _progressBar->SetProgress(_levelManager.VisitedWaypointCount());
    }
}

Color Gameplay::MaskMajority(const std::array<Color, 5>& samples) {
    for (const Color& candidate : samples) {
        int matches = 0;
        for (const Color& other : samples) {
            matches += Tools::Utils::Compare(candidate, other) ? 1 : 0;
        }
        if (matches >= 3) {
            return candidate;
        }
    }
    return Color::Clear();
}

Color Gameplay::GetMaskColor(const Engine::Texture2D& mask, glm::vec2 position, glm::vec3 direction) {
    const glm::vec3 step = Tools::VectorUtils::XZ0(direction);
    std::array<Color, 5> samples;
    for (int k = 0; k < 5; ++k) {
        const float offset = static_cast<float>(k) * 0.001f;
        samples[static_cast<size_t>(k)] =
            mask.GetPixelBilinear(position.x + offset * step.x, position.y + offset * step.y);
    }
    return MaskMajority(samples);
}

}  // namespace CoreMechanic
