#pragma once

// Stand-ins shared by the dude, spawner, manager, spawn-behaviour and task-giver tests: scripted random
// draws, a small dude rig, a pool, a recording task factory and task giver, and a scene with a camera
// over a ground plane.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "foundation/RandomFixture.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "foundation/DudesConfig.h"
#include "foundation/IPool.h"
#include "game/dudes/Dude.h"
#include "game/dudes/ISpawnBehaviour.h"
#include "game/dudes/ITaskGiver.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/animators/DudeAnimator.h"
#include "support/TestWorld.h"

namespace DudesTest {

using CoreMechanic::Dudes::Dude;
using CoreMechanic::Dudes::IDudeTask;

// --- Scripted draws of the global generator (StateYielding, ValueDraw, ValueOf, IndexDraw: RandomFixture.h)

// The next draws of the global generator are `outputs`; returns the state they start from.
inline Engine::RandomState NextDraws(std::initializer_list<uint32_t> outputs) {
    const Engine::RandomState state = StateYielding(outputs);
    Engine::Random::SetState(state);
    return state;
}

// How many steps the generator took since `from`, or -1 when it is nowhere near.
inline int DrawsSince(const Engine::RandomState& from) {
    const Engine::RandomState now = Engine::Random::State();
    const Engine::Random::Scope keep;
    Engine::Random::SetState(from);
    for (int draws = 0; draws <= 32; ++draws) {
        if (Engine::Random::State() == now) {
            return draws;
        }
        Engine::Random::NextUInt();
    }
    return -1;
}

// --- Config

inline Configs::DudesConfig MakeConfig(const nlohmann::json& overrides = nlohmann::json::object()) {
    nlohmann::json data = nlohmann::json::parse(R"({
        "dudeSpeed": 1.6, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
        "dudesLayer": 256, "dudeDelay": [0.5, 1.0], "animationTime": [1.5, 3.0], "danceChance": 0.15,
        "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "sameColorWaypointChance": 0.5,
        "waypointPercentModifier": 0.5, "colorPercentModifier": 0.5, "deathSounds": []})");
    data.update(overrides);
    return Configs::DudesConfig::Parse(data.dump(), "DudesConfig for dude tests");
}

// --- Dude parts

// An animator that plays until it is ended or finished by the test, and notes what it was told.
class FakeDudeAnimator : public CoreMechanic::Dudes::Animators::DudeAnimator {
public:
    void BeginAnimate(Engine::CancellationToken) override {
        ++begins;
        SetIsPlaying(true);
    }
    void EndAnimate() override {
        ++ends;
        SetIsPlaying(false);
        if (onEnd) {
            onEnd();
        }
    }
    void Finish() { SetIsPlaying(false); }

    int begins = 0;
    int ends = 0;
    std::function<void()> onEnd;
};

struct DudeOptions {
    bool agent = false;
    bool animator = false;
    bool active = true;
};

// A dude as its template makes it, minus what the test does not need: a renderer for its colour, an ended
// animator, a death animator, and on request an agent and an animation controller.
inline Dude& MakeDude(Engine::Scene& scene, const std::string& name, DudeOptions options = {}) {
    Engine::GameObject& root = scene.CreateGameObject(name, nullptr, false);
    Dude& dude = root.AddComponent<Dude>();
    Engine::GameObject& body = scene.CreateGameObject("Body", &root.transform());
    dude.dudeRenderer = &body.AddComponent<Engine::MeshRenderer>();
    if (options.agent) {
        dude.agent = &root.AddComponent<Engine::NavMeshAgent>();
    }
    if (options.animator) {
        dude.animator = &root.AddComponent<Engine::Animator>();
    }
    dude.animators.push_back(&root.AddComponent<FakeDudeAnimator>());
    dude.deathAnimator = &root.AddComponent<FakeDudeAnimator>();
    root.SetActive(options.active);
    return dude;
}

inline FakeDudeAnimator& TaskAnimator(Dude& dude) { return static_cast<FakeDudeAnimator&>(*dude.animators.front()); }
inline FakeDudeAnimator& DeathAnimator(Dude& dude) { return static_cast<FakeDudeAnimator&>(*dude.deathAnimator); }

// Hands out rig dudes, making one when none is idle, and counts what comes back.
class FakeDudesPool : public Tools::IPool<Dude> {
public:
    explicit FakeDudesPool(Engine::Scene& scene) : _scene(scene) {}

    Dude* Get() override {
        if (_idle.empty()) {
            _idle.push_back(&MakeDude(_scene, "Dude" + std::to_string(made++), {.agent = false, .animator = false,
                                                                                  .active = false}));
        }
        Dude* dude = _idle.front();
        _idle.pop_front();
        dude->gameObject().SetActive(true);
        return dude;
    }
    void Return(Dude* dude) override {
        ++returns[dude];
        dude->gameObject().SetActive(false);
        if (std::find(_idle.begin(), _idle.end(), dude) == _idle.end()) {
            _idle.push_back(dude);
        }
    }
    int Returns(Dude& dude) const {
        const auto it = returns.find(&dude);
        return it != returns.end() ? it->second : 0;
    }

    int made = 0;
    std::map<Dude*, int> returns;

private:
    Engine::Scene& _scene;
    std::deque<Dude*> _idle;
};

// --- Tasks

// Notes in `log` that it started, then runs for `frames` frames (forever when negative) or until its token
// is cancelled; notes how it ended.
class FakeTask : public IDudeTask {
public:
    FakeTask(std::string label, std::vector<std::string>& log, int frames = -1)
        : _label(std::move(label)), _log(log), _frames(frames) {}

    Engine::Task<> Execute(Engine::CancellationToken ct) override {
        _log.push_back(_label);
        try {
            if (_frames < 0) {
                co_await Engine::WaitUntil([] { return false; }, ct);
            }
            for (int i = 0; i < _frames; ++i) {
                co_await Engine::NextFrame(ct);
            }
        } catch (const Engine::OperationCanceledException&) {
            _log.push_back(_label + " cancelled");
            throw;
        }
        _log.push_back(_label + " done");
    }

private:
    std::string _label;
    std::vector<std::string>& _log;
    int _frames;
};

// Records every task asked for and hands out FakeTasks named after the kind ("move", "dance", "wave",
// "endless wave", "warp", "cheer") that run for `frames` frames.
class FakeTaskFactory : public CoreMechanic::Dudes::TaskFactory {
public:
    struct Call {
        std::string kind;
        Dude* dude = nullptr;
        glm::vec3 point{0.0f};
        int priority = 0;
    };

    explicit FakeTaskFactory(const Configs::DudesConfig& config) : TaskFactory(config) {}

    std::unique_ptr<IDudeTask> GetMoveTask(Dude& dude, glm::vec3 point, int priority) override {
        return Make({"move", &dude, point, priority});
    }
    std::unique_ptr<IDudeTask> GetDanceTask(Dude& dude) override { return Make({"dance", &dude}); }
    std::unique_ptr<IDudeTask> GetWaveTask(Dude& dude) override { return Make({"wave", &dude}); }
    std::unique_ptr<IDudeTask> GetEndlessWaveTask(Dude& dude) override { return Make({"endless wave", &dude}); }
    std::unique_ptr<IDudeTask> GetWarpTask(Dude& dude, glm::vec3 point) override {
        return Make({"warp", &dude, point});
    }
    std::unique_ptr<IDudeTask> GetCheerTask(Dude& dude, glm::vec3 asidePoint, int priority) override {
        return Make({"cheer", &dude, asidePoint, priority});
    }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Call& call : calls) {
            kinds.push_back(call.kind);
        }
        return kinds;
    }

    std::vector<Call> calls;
    std::vector<std::string> log;  // what the tasks did, in order
    int frames = -1;

private:
    std::unique_ptr<IDudeTask> Make(Call call) {
        const int index = static_cast<int>(calls.size());
        calls.push_back(call);
        return std::make_unique<FakeTask>(call.kind + " " + std::to_string(index), log, frames);
    }
};

// Notes every call; gives no tasks.
class RecordingTaskGiver : public CoreMechanic::Dudes::Behaviours::ITaskGiver {
public:
    void BeginLevel(Engine::CancellationToken) override { log.push_back("begin"); }
    void GiveDefaultTask(Dude& dude) override { log.push_back("default " + dude.gameObject().name()); }
    void GiveTask(Dude& dude) override { log.push_back("task " + dude.gameObject().name()); }
    std::vector<std::string> log;
};

// A spawn behaviour the test drives by hand.
class HandSpawns : public CoreMechanic::Dudes::Behaviours::ISpawnBehaviour {
public:
    Engine::Event<Dude&>& DudeSpawned() override { return spawned; }
    void BeginLevel(const std::vector<Engine::Color>&, Engine::CancellationToken) override { ++begins; }
    void CompleteLevel() override {
        ++completes;
        spawned.Clear();
    }
    Engine::Event<Dude&> spawned;
    int begins = 0;
    int completes = 0;
};

// --- Scene

// A test world with a camera looking down at a ground plane (y = 0) that is also walkable.
struct DudesWorld {
    DudesWorld() {
        Engine::Camera::SetScreenSize(540, 960);
        Engine::GameObject& cameraObject = world.scene.CreateGameObject("Camera");
        camera = &cameraObject.AddComponent<Engine::Camera>();
        cameraObject.transform().SetPosition({0.0f, 12.0f, -8.0f});
        cameraObject.transform().LookAt(glm::vec3(0.0f));
    }
    // The ground the spawn rays land on and the agents walk on.
    Engine::GameObject& AddGround() {
        Engine::GameObject& ground = world.scene.CreateGameObject("Ground");
        ground.AddComponent<Engine::PlaneCollider>();
        ground.AddComponent<Engine::NavMeshSurface>().size = {60.0f, 60.0f};
        return ground;
    }

    TestWorld world;
    Engine::Camera* camera = nullptr;
};

}  // namespace DudesTest
