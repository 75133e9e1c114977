#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace Engine {
class Container;
class PlayerPrefs;
class Transform;
}  // namespace Engine

namespace CoreMechanic {

namespace Dudes {
class Dude;
class WaypointManager;
}  // namespace Dudes

class Gameplay;

// Whether `dude` is one the player should tap: it stands on an unpainted region meant for its colour. A
// mask may tell two regions of one palette colour apart by a tiny shift of the mask colour, so the
// palette colour nearest to the region's counts as its own too. `region` gets the region's mask colour
// when it does.
bool StandsOnItsOwnRegion(const Dudes::Dude& dude, const Gameplay& gameplay, const Dudes::WaypointManager& waypoints,
                          Engine::Color* region = nullptr);

// Hints for a player who is stuck: after `waitTime` seconds of game time without a useful tap (one that
// painted a region its right colour), a dude standing on an unpainted region of its own colour hops on
// the spot and its region pulses softly in the painting view, until the dude is tapped or walks off it;
// while no dude stands right, all regions still to paint pulse once every `allPeriod` seconds. The clock
// starts again at each useful tap and each level start (restarts too); it stands still while a panel is
// open, and nothing shows once the level is won. The player's "Hints" switch (1 or absent: on) turns it
// all off.
//
// The hop moves only the dude's model (its "Model" child), never the dude itself, and nothing here draws
// from the game's random source, so play goes on exactly as without hints.
class HintGiver final : public Engine::Component {
public:
    static constexpr std::string_view Key = "Hints";
    static bool Enabled(const Engine::PlayerPrefs& prefs);
    static void Store(Engine::PlayerPrefs& prefs, bool on);

    // A dude worth pointing out: its model (what hops; null: nothing hops) and its region's mask colour.
    struct Spot {
        const void* who = nullptr;  // tells one dude from another
        Engine::Transform* model = nullptr;
        Engine::Color region;
        // Cancelled when the model goes (a scene unloading): it is not touched after.
        Engine::CancellationToken modelGone;
    };

    // What the giver reads each frame.
    struct Watched {
        // Rises by one at every useful tap (it may fall when a region is washed).
        std::function<int()> usefulTaps;
        // True while the level is not being played: won, being left, or not started.
        std::function<bool()> levelOver;
        // True while a panel is over the game.
        std::function<bool()> panelOpen;
        // The dude to point out now, if any stands right. It is asked with the one pointed out last frame
        // (or null) so that it can keep to that one while it stands right.
        std::function<std::optional<Spot>(const void* current)> finder;
        // The view's pulses: the region colour, its pulse (0 to 1) and the all-regions pulse (0 to 1).
        std::function<void(const Engine::Color& region, float regionPulse, float allPulse)> pulse;
    };

    // Tuning.
    float waitTime = 8.0f;        // seconds without a useful tap before a hint
    float hopHeight = 0.35f;      // scene units of the dude's hop
    float hopPeriod = 0.6f;       // seconds of one hop
    float regionPeriod = 1.2f;    // seconds of one soft pulse of the dude's region
    float regionStrength = 0.6f;  // the region pulse at its top
    float allPeriod = 3.0f;       // seconds between two pulses of all unpainted regions
    float allPulseTime = 1.0f;    // seconds one such pulse lasts
    float allStrength = 0.5f;     // the all-regions pulse at its top

    HintGiver();
    ~HintGiver() override;

    // Watches the game's services when the container has them (the game scene).
    void Inject(Engine::Container& container) override;
    // Watches `watched` and the switch in `prefs` (which must outlive this component), and restarts the
    // clock whenever `levelStarted` is raised. A subscription to it left behind by a component that went
    // first does nothing.
    void Watch(Watched watched, const Engine::PlayerPrefs& prefs, Engine::Event<>& levelStarted);

    // Seconds of game time since the last useful tap or level start (as of the last LateUpdate).
    float IdleTime() const { return _idle; }
    // The dude hopping now (its Spot::who), or null.
    const void* Hopping() const { return _spot ? _spot->who : nullptr; }
    // The pulses last handed to the view.
    float RegionPulse() const { return _regionPulse; }
    float AllPulse() const { return _allPulse; }

protected:
    void LateUpdate() override;
    void OnDisable() override { Quiet(); }

private:
    struct State {
        int levelStarts = 0;
    };
    void Quiet();
    void EndHop();
    void SetPulse(const Engine::Color& region, float regionPulse, float allPulse);

    std::shared_ptr<State> _state;
    const Engine::PlayerPrefs* _prefs = nullptr;
    Watched _watched;
    int _levelStartsSeen = 0;
    int _usefulTaps = 0;
    float _idle = 0.0f;
    float _hintTime = 0.0f;  // seconds the hint being shown has been shown
    std::optional<Spot> _spot;
    glm::vec3 _hopBase{0.0f};     // the model's place without the hop
    glm::vec3 _hopWritten{0.0f};  // where the hop last put it
    Engine::Color _region;
    float _regionPulse = 0.0f;
    float _allPulse = 0.0f;
};

}  // namespace CoreMechanic
