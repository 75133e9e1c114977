/*
 * Runs an idle clock and shows one of two hints once it reaches waitTime. Inject wraps the game's
 * services in callbacks and passes them to Watch; until then LateUpdate does nothing. Each frame
 * passes the same gates in order: clock reset, switch and level end, open panel, waiting time; a
 * frame stopped at one goes through Quiet, which ends the hop and zeroes the pulses. Beyond them
 * the finder's answer decides between hopping one dude with its region pulsing, and pulsing all
 * unpainted regions.
 */
#include "game/flow/HintGiver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/Utils.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/Gameplay.h"
#include "game/flow/LevelManager.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/ui/UIFactory.h"

namespace CoreMechanic {

namespace {

using Dudes::Dude;

constexpr float Turn = 6.28318530718f;

// Squared, without the root: it only serves to tell which of two colours is nearer.
float Distance2(const Engine::Color& a, const Engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da;
}

// 0 at the start and end of each `period`, 1 in its middle, softly.
float Soft(float time, float period) {
    // With a period of 1.2, time 0.3 gives 0.5 and time 0.6 gives 1. A period of zero or less
    // gives 0 instead of a division by zero.
    return period > 0.0f ? 0.5f - 0.5f * std::cos(Turn * time / period) : 0.0f;
}

// The token is taken together with the raw model pointer, which cannot tell by itself that its
// object has been destroyed.
HintGiver::Spot MakeSpot(const Dude& dude, const Engine::Color& region) {
    Engine::Transform* model = dude.transform().Find("Model");
    return HintGiver::Spot{&dude, model, region,
                           model != nullptr ? model->gameObject().GetCancellationTokenOnDestroy()
                                            : Engine::CancellationToken::None()};
}

}  // namespace

// Rejects step by step: inactive dude, no clear mask colour, region already painted, wrong colour.
// `region` is written only on success, so after a false it keeps the caller's value.
bool StandsOnItsOwnRegion(const Dude& dude, const Gameplay& gameplay, const Dudes::WaypointManager& waypoints,
                          Engine::Color* region) {
    if (!dude.gameObject().activeInHierarchy() || dude.gameObject().IsDestroyed()) {
        return false;
    }
    const Paintings::Painting& painting = gameplay.CurrentPainting();
    const Engine::Color blob = Gameplay::GetMaskColor(
        painting.MaskTexture(), gameplay.PaintingCanvasView().GetViewportPosition(dude.Position()), dude.Direction());
    if (blob.a == 0.0f) {
        return false;
    }
    // A region counts as unpainted while at least one waypoint of its mask colour has not been
    // visited.
    const auto& unpainted = waypoints.NotVisitedWaypoints();
    if (std::none_of(unpainted.begin(), unpainted.end(),
                     [&blob](const auto& w) { return Tools::Utils::Compare(w.Color, blob); })) {
        return false;
    }
    const Engine::Color colour = dude.Color();
    bool right = Tools::Utils::Compare(blob, colour);
    if (!right) {
        // For a blob (0.98, 0, 0) and a palette of (1, 0, 0) and (0, 0, 1), alphas equal, the
        // squared distances are 0.0004 and 1.9604, so the first is its colour. An empty palette
        // yields end(), which must be ruled out before the dereference.
        const auto& palette = painting.ActivePalette();
        const auto nearest = std::min_element(palette.begin(), palette.end(), [&blob](const auto& a, const auto& b) {
            return Distance2(a, blob) < Distance2(b, blob);
        });
        right = nearest != palette.end() && Tools::Utils::Compare(*nearest, colour);
    }
    if (right && region != nullptr) {
        *region = blob;
    }
    return right;
}

// Absent is a fresh install: on. Anything stored but the number 1 (a value of another kind too) is off.
bool HintGiver::Enabled(const Engine::PlayerPrefs& prefs) { return !prefs.HasKey(Key) || prefs.GetInt(Key, 0) == 1; }

// Off is stored as 0, not by removing the key, because an absent key reads as on.
void HintGiver::Store(Engine::PlayerPrefs& prefs, bool on) { prefs.SetInt(Key, on ? 1 : 0); }

HintGiver::HintGiver() = default;
HintGiver::~HintGiver() = default;

void HintGiver::Inject(Engine::Container& container) {
    auto* gameplay = container.TryResolve<Gameplay>();
    auto* levelManager = container.TryResolve<LevelManager>();
    auto* dudes = container.TryResolve<Dudes::DudeManager>();
    auto* waypoints = container.TryResolve<Dudes::WaypointManager>();
    auto* prefs = container.TryResolve<Engine::PlayerPrefs>();
    // UIFactory is not among the required services: without it no panel ever counts as open. The
    // callbacks below hold plain pointers, so the services must outlive their use here.
    if (gameplay == nullptr || levelManager == nullptr || dudes == nullptr || waypoints == nullptr ||
        prefs == nullptr) {
        return;
    }
    auto* ui = container.TryResolve<GameUI::UIFactory>();
    Watched watched;
    watched.usefulTaps = [levelManager] { return levelManager->CorrectWaypointCount(); };
    watched.levelOver = [gameplay, levelManager] {
        // The canvas test has to come first: CurrentPainting dereferences a pointer that starts
        // out null.
        return gameplay->Canvas() == nullptr || !gameplay->CurrentPainting().IsLoaded() ||
               levelManager->TotalWaypointCount() == 0 || levelManager->NotVisitedWaypointCount() == 0;
    };
    watched.panelOpen = [ui] { return ui != nullptr && ui->PanelOpen(); };
    // `current` is only compared by address, never dereferenced, so it may belong to a dude that
    // no longer exists.
    watched.finder = [gameplay, dudes, waypoints](const void* current) -> std::optional<Spot> {
        const auto& all = dudes->Dudes();
        Engine::Color region;
        // The dude pointed out stays the one while it stands right.
        for (const Dude* dude : all) {
            if (dude != nullptr && dude == current && StandsOnItsOwnRegion(*dude, *gameplay, *waypoints, &region)) {
                return MakeSpot(*dude, region);
            }
        }
        for (const Dude* dude : all) {
            if (dude != nullptr && dude != current && StandsOnItsOwnRegion(*dude, *gameplay, *waypoints, &region)) {
                return MakeSpot(*dude, region);
            }
        }
        return std::nullopt;
    };
    Paintings::PaintingCanvasUI* view = &gameplay->PaintingCanvasView();
    watched.pulse = [view](const Engine::Color& region, float regionPulse, float allPulse) {
        view->SetHintPulse(region, regionPulse, allPulse);
    };
    Watch(std::move(watched), *prefs, gameplay->LevelStarted());
}

void HintGiver::Watch(Watched watched, const Engine::PlayerPrefs& prefs, Engine::Event<>& levelStarted) {
    _watched = std::move(watched);
    _prefs = &prefs;
    _state = std::make_shared<State>();
    // The handler only counts; LateUpdate compares the count with the one it saw last and does the
    // reset itself. Watching again replaces the state, which silences the earlier subscription
    // too.
    levelStarted.Subscribe([state = std::weak_ptr<State>(_state)] {
        if (auto s = state.lock()) {
            ++s->levelStarts;
        }
    });
    // Taps made before watching began are the baseline and must not pass for a new one.
    _usefulTaps = _watched.usefulTaps ? _watched.usefulTaps() : 0;
}

void HintGiver::EndHop() {
    // The token is asked before the pointer is used, since the model may have gone with its scene.
    if (_spot && _spot->model != nullptr && !_spot->modelGone.IsCancellationRequested()) {
        // Back to where the model would be without the hop, unless its animator has placed it since.
        if (_spot->model->localPosition() == _hopWritten) {
            _spot->model->SetLocalPosition(_hopBase);
        }
    }
    _spot.reset();
}

void HintGiver::SetPulse(const Engine::Color& region, float regionPulse, float allPulse) {
    // Drops repeats, so Quiet can run every frame without calling the view each time. A changed
    // region colour matters only while its pulse is not zero.
    if (regionPulse == _regionPulse && allPulse == _allPulse && (regionPulse == 0.0f || region == _region)) {
        return;
    }
    _region = region;
    _regionPulse = regionPulse;
    _allPulse = allPulse;
    if (_watched.pulse) {
        _watched.pulse(region, regionPulse, allPulse);
    }
}

// Leaves _idle alone: callers that want the full wait again zero it themselves.
void HintGiver::Quiet() {
    EndHop();
    _hintTime = 0.0f;
    SetPulse(_region, 0.0f, 0.0f);
}

void HintGiver::LateUpdate() {
    if (_prefs == nullptr || _state == nullptr) {
        return;
    }
    // A level start (a restart too) and a useful tap set the clock back.
    const int taps = _watched.usefulTaps ? _watched.usefulTaps() : 0;
    // A fall from 5 to 4 is no useful tap, but it lowers the baseline, so the next rise to 5
    // counts.
    const bool useful = taps > _usefulTaps;
    _usefulTaps = taps;
    const bool started = _state->levelStarts != _levelStartsSeen;
    _levelStartsSeen = _state->levelStarts;
    if (useful || started) {
        _idle = 0.0f;
        Quiet();
    }
    // The clock is held at zero here, so switching hints on starts a full wait.
    if (!Enabled(*_prefs) || (_watched.levelOver && _watched.levelOver())) {
        _idle = 0.0f;
        Quiet();
        return;
    }
    if (_watched.panelOpen && _watched.panelOpen()) {
        Quiet();  // the clock waits for the panel
        return;
    }
    const float dt = Engine::Time::deltaTime();
    _idle += dt;
    if (_idle < waitTime) {
        Quiet();
        return;
    }
    std::optional<Spot> spot = _watched.finder ? _watched.finder(Hopping()) : std::nullopt;
    // EndHop must run before _spot is replaced, or the former model would stay in mid-hop.
    if (spot && (!_spot || spot->who != _spot->who)) {
        // Another dude stands right: the hint moves to it from the start of a hop.
        EndHop();
        _hintTime = 0.0f;
        _spot = spot;
        if (_spot->model != nullptr && !_spot->modelGone.IsCancellationRequested()) {
            _hopBase = _spot->model->localPosition();
            _hopWritten = _hopBase;
        }
    } else if (!spot && _spot) {
        EndHop();  // it walked off its region
        _hintTime = 0.0f;
    }
    _hintTime += dt;
    if (_spot) {
        if (_spot->model != nullptr && !_spot->modelGone.IsCancellationRequested()) {
            // The animator may have placed the model this frame; otherwise it is where the hop left it.
            const glm::vec3 now = _spot->model->localPosition();
            // A position other than the one last written came from elsewhere and becomes the new
            // base. Adding the lift to the current position instead would pile it up frame after
            // frame.
            if (now != _hopWritten) {
                _hopBase = now;
            }
            // With hopPeriod 0.6 and _hintTime 0.9 the phase is 0.5, the sine 1 and the lift the
            // full 0.35. Half a turn per hop keeps the sine from going negative, so the model does
            // not sink below its base.
            const float phase = hopPeriod > 0.0f ? std::fmod(_hintTime, hopPeriod) / hopPeriod : 0.0f;
            const float lift = hopHeight * std::sin(0.5f * Turn * phase);
            _hopWritten = _hopBase + glm::vec3(0.0f, lift, 0.0f);
            _spot->model->SetLocalPosition(_hopWritten);
        }
        SetPulse(_spot->region, regionStrength * Soft(_hintTime, regionPeriod), 0.0f);
        return;
    }
    // Nobody stands right: every region still to paint pulses once every allPeriod seconds.
    const float within = allPeriod > 0.0f ? std::fmod(_hintTime, allPeriod) : _hintTime;
    // With the default tuning, _hintTime 3.5 gives within 0.5, the middle of a pulse, so 0.5; from
    // 1 to 3 seconds it stays 0.
    const float all = within < allPulseTime ? allStrength * Soft(within, allPulseTime) : 0.0f;
    SetPulse(_region, 0.0f, all);
}

}  // namespace CoreMechanic
