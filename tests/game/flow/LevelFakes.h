/*
 * Gives tests in-memory implementations of the game's interfaces, with public fields in place of
 * real effects. A test raises a public event such as rays, spawned or restartClicked, the code
 * under test hears it through the interface accessor, and the outcome is read back from counters,
 * lists and last-seen values. Only the dude and bomb managers write to the shared log, which they
 * hold by reference, so it has to outlive them. StandInUI owns its panels and hands out
 * references, so it has to outlive whoever holds one. TapTarget and RayDownOnto work as a pair:
 * one puts a box in a scene, the other gives a ray to raise at it.
 */
#pragma once

// Recording stand-ins for what the level loop talks to: dude and bomb managers, pointer input, sound,
// haptics and the screen panels. One shared log shows the order of calls across them.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Ray.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/dudes/IBombManager.h"
#include "game/dudes/IClickable.h"
#include "game/dudes/IDudeManager.h"
#include "game/dudes/ISpawnBehaviour.h"
#include "game/dudes/ITaskGiver.h"
#include "game/flow/ISoundPlayer.h"
#include "game/flow/IVibrate.h"
#include "game/input/IInput.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/Interfaces/IRateUs.h"
#include "game/ui/Interfaces/ISettingsUI.h"

namespace FlowTesting {

using Log = std::vector<std::string>;

// The log tells when a level began or completed relative to the bombs; the fields tell what it
// began with.
struct FakeDudes final : CoreMechanic::Dudes::IDudeManager {
    explicit FakeDudes(Log& log) : log(log) {}
    void BeginLevel(const CoreMechanic::Dudes::Behaviours::Behaviour& behaviour, const std::vector<Engine::Color>& c,
                    Engine::CancellationToken ct) override {
        log.push_back("dudes.begin");
        // A second BeginLevel overwrites these three, so they describe the latest level, while the
        // log keeps one entry per call. The token is kept so that a test can look at its state
        // after the call has returned.
        last = behaviour;
        colors = c;
        token = ct;
    }
    void CompleteLevel() override { log.push_back("dudes.complete"); }
    Log& log;
    CoreMechanic::Dudes::Behaviours::Behaviour last;
    std::vector<Engine::Color> colors;
    Engine::CancellationToken token;
};

// The token is dropped here: for bombs just the place of each call in the shared log can be
// checked.
struct FakeBombs final : CoreMechanic::Dudes::IBombManager {
    explicit FakeBombs(Log& log) : log(log) {}
    void BeginLevel(Engine::CancellationToken) override { log.push_back("bombs.begin"); }
    void CompleteLevel() override { log.push_back("bombs.complete"); }
    Log& log;
};

// Beginning a level spawns nothing. A dude is announced when the test itself invokes spawned.
struct FakeSpawns final : CoreMechanic::Dudes::Behaviours::ISpawnBehaviour {
    Engine::Event<CoreMechanic::Dudes::Dude&>& DudeSpawned() override { return spawned; }
    void BeginLevel(const std::vector<Engine::Color>&, Engine::CancellationToken) override {}
    void CompleteLevel() override {}
    Engine::Event<CoreMechanic::Dudes::Dude&> spawned;
};

struct FakeTasks final : CoreMechanic::Dudes::Behaviours::ITaskGiver {
    void BeginLevel(Engine::CancellationToken) override {}
    void GiveDefaultTask(CoreMechanic::Dudes::Dude&) override {}
    void GiveTask(CoreMechanic::Dudes::Dude&) override {}
};

// Restrictions are ignored, so a ray raised through rays reaches its subscribers even after a
// restriction was added.
struct FakeInput final : GameInput::IInput {
    Engine::Event<const Engine::Ray&>& RayCasted() override { return rays; }
    void AddRestriction(GameInput::IInputRestriction&) override {}
    void RemoveRestriction(GameInput::IInputRestriction&) override {}
    Engine::Event<const Engine::Ray&> rays;
};

// Every play method ends in PlaySoundAt, so played and pans have the same length and share
// indices. PlayWin, for example, adds WinClip to one and 0 to the other. SetEnabled has no effect:
// Enabled stays true and clips are still recorded.
struct FakeSound final : CoreMechanic::ISoundPlayer {
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    void PlaySound(std::string_view clip) override { PlaySoundAt(clip, 0.0f); }
    void PlaySoundAt(std::string_view clip, float pan) override {
        // Makes an own string from the view, whose characters need not outlive the call.
        played.emplace_back(clip);
        pans.push_back(pan);
    }
    void PlayWin() override { PlaySound(WinClip); }
    void PlayClick() override { PlaySound(ClickClip); }
    std::vector<std::string> played;
    std::vector<float> pans;  // of each played clip, 0 when unpanned
};

// The counters rise even while enabled is false, so respecting the switch is up to the caller, and
// a call made in spite of it shows in the numbers. Feedback is not counted.
struct FakeHaptics final : CoreMechanic::IVibrate {
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    void VibrateLight() override { ++light; }
    void VibrateMedium() override { ++medium; }
    void Feedback(int) override {}
    bool enabled = true;
    int light = 0;
    int medium = 0;
};

// A tappable box on the tappable layer: answers with `answer` when the blob colour is not clear, counts
// its handled taps.
class TapTarget : public Engine::Component, public CoreMechanic::Dudes::IClickable {
public:
    TapTarget(Engine::Color color, CoreMechanic::Dudes::ClickHandleStrategy answer)
        : _color(color), _answer(answer), _onHandled([this] { ++handled; }) {}
    // Handle does not call this itself; handled rises when the caller invokes the returned
    // function, which lets a test tell a tap that was answered from one that was carried through.
    const std::function<void()>& OnHandled() const override { return _onHandled; }
    Engine::Color Color() const override { return _color; }
    glm::vec3 Position() const override { return transform().position(); }
    glm::vec3 Direction() const override { return transform().forward(); }
    CoreMechanic::Dudes::ClickHandleStrategy Handle(const Engine::Color& blobColor) override {
        // Recorded before the alpha check, so a tap with a clear colour is in the list too,
        // although its answer is None.
        seen.push_back(blobColor);
        return blobColor.a == 0.0f ? CoreMechanic::Dudes::ClickHandleStrategy::None : _answer;
    }

    // A box collider of `size` around `position` on layer 8, with a TapTarget.
    static TapTarget& Make(Engine::Scene& scene, glm::vec3 position, Engine::Color color,
                           CoreMechanic::Dudes::ClickHandleStrategy answer, int layer = 8) {
        // Pass another layer to get the same box somewhere other than the tappable layer, for
        // instance to check that a ray ignores it.
        Engine::GameObject& object = scene.CreateGameObject("Tappable");
        object.SetLayer(layer);
        object.transform().SetPosition(position);
        object.AddComponent<Engine::BoxCollider>().SetSize(glm::vec3(0.2f));
        return object.AddComponent<TapTarget>(color, answer);
    }

    int handled = 0;
    std::vector<Engine::Color> seen;

private:
    Engine::Color _color;
    CoreMechanic::Dudes::ClickHandleStrategy _answer;
    std::function<void()> _onHandled;
};

// A straight-down ray onto `at` (the painting lies on the ground).
inline Engine::Ray RayDownOnto(glm::vec3 at) { return Engine::Ray(at + glm::vec3(0.0f, 5.0f, 0.0f), {0, -1, 0}); }

// Panels that record what the loop asks of them. A hidden next button is forgotten, and the next request
// makes a new one, as the real factory does.
class StandInUI final : public GameUI::IUIFactory {
public:
    // Keeps the latest level number but the whole history of the restart button's states, so a
    // test can check the order of switching off and on. Hide is not counted; it shows through
    // closed.
    struct Hud final : GameUI::Interfaces::ILevelUI {
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& RestartClicked() override { return restartClicked; }
        void SetLevel(int value) override { level = value; }
        void SetRestartInteractable(bool value) override { interactable.push_back(value); }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed, restartClicked;
        int level = 0;
        std::vector<bool> interactable;
    };
    struct Bar final : GameUI::Interfaces::IProgressBar {
        Engine::Event<>& Closed() override { return closed; }
        void SetTarget(int value) override { target = value; }
        void SetProgress(int value) override { progress.push_back(value); }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed;
        // Starts at -1 so that a target never set differs from a target of 0.
        int target = -1;
        std::vector<int> progress;
    };
    struct Next final : GameUI::Interfaces::INextButton {
        explicit Next(StandInUI& owner) : owner(owner) {}
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& Clicked() override { return clicked; }
        // Counts first and raises closed second, so whoever listens to closed already sees the new
        // count.
        void Hide() override {
            ++owner.nextHidden;
            closed.Invoke();
        }
        StandInUI& owner;
        Engine::Event<> closed, clicked;
    };
    struct Settings final : GameUI::Interfaces::ISettingsUI {
        Engine::Event<>& Closed() override { return closed; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed;
    };
    struct Rate final : GameUI::Interfaces::IRateUs {
        Engine::Event<>& Closed() override { return closed; }
        Engine::Event<>& Rated() override { return rated; }
        void Hide() override { closed.Invoke(); }
        Engine::Event<> closed, rated;
    };

    void SpawnRoot() override { ++roots; }
    GameUI::Interfaces::ILevelUI& GetLevelUI() override { return hud; }
    GameUI::Interfaces::IProgressBar& GetProgressBar() override { return bar; }
    // Repeated requests while a button is live return the same one and leave buttons at one entry.
    // After its Hide, the next request adds a second entry.
    GameUI::Interfaces::INextButton& GetNextButton() override {
        if (live == nullptr) {
            buttons.push_back(std::make_unique<Next>(*this));
            live = buttons.back().get();
            // Forgets the button but does not destroy it: this runs inside the button's own closed
            // event, which has to survive until the invocation returns.
            live->closed.Subscribe([this] { live = nullptr; });
        }
        return *live;
    }
    GameUI::Interfaces::ISettingsUI& GetSettings() override { return settings; }
    GameUI::Interfaces::IRateUs& GetRateUs() override { return rate; }

    Hud hud;
    Bar bar;
    Settings settings;
    Rate rate;
    // Held by pointer, so references handed out earlier stay valid when the vector grows, and
    // hidden buttons can still be inspected.
    std::vector<std::unique_ptr<Next>> buttons;  // every button made
    Next* live = nullptr;
    int nextHidden = 0;
    int roots = 0;
};

}  // namespace FlowTesting
