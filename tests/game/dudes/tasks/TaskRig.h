#pragma once

// A dude as the task tests need it: a real Dude with an agent on a walkable ground, an animation
// controller-less Animator (its triggers stay set, so the tests can read them), a "Model" child and a run
// animator that counts what it is told.

#include <exception>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/GameObject.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/Dude.h"
#include "game/dudes/TaskFactory.h"
#include "game/dudes/animators/DudeAnimator.h"
#include "support/TestWorld.h"

namespace TasksTest {

class CountingAnimator : public CoreMechanic::Dudes::Animators::DudeAnimator {
public:
    void BeginAnimate(Engine::CancellationToken) override {
        ++begins;
        SetIsPlaying(true);
    }
    void EndAnimate() override {
        ++ends;
        if (endLog != nullptr) {
            ++*endLog;
        }
        SetIsPlaying(false);
    }
    int begins = 0;
    int ends = 0;
    // Counts the ends outside the component too, for tests that destroy it.
    int* endLog = nullptr;
};

inline Configs::DudesConfig MakeConfig(const std::string& overrides) {
    nlohmann::json data = nlohmann::json::parse(R"({
        "dudeSpeed": 2.0, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
        "dudesLayer": 256, "dudeDelay": [0.5, 1.0], "animationTime": [0.5, 0.5], "danceChance": 0.15,
        "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "sameColorWaypointChance": 0.5,
        "waypointPercentModifier": 0.5, "colorPercentModifier": 0.5, "deathSounds": []})");
    data.update(nlohmann::json::parse(overrides));
    return Configs::DudesConfig::Parse(data.dump(), "DudesConfig for task tests");
}

// How a task ended, seen from an awaiting caller.
enum class Outcome { Running, Completed, Cancelled, Failed };

inline Engine::Task<> Observe(Engine::Task<> task, Outcome* outcome) {
    *outcome = Outcome::Running;
    try {
        co_await task;
        *outcome = Outcome::Completed;
    } catch (const Engine::OperationCanceledException&) {
        *outcome = Outcome::Cancelled;
    } catch (const std::exception&) {
        *outcome = Outcome::Failed;
    }
}

struct TaskRig {
    // `configOverrides`: JSON text with the config fields that differ from the defaults above.
    explicit TaskRig(const std::string& configOverrides = "{}")
        : config(MakeConfig(configOverrides)), factory(config) {
        world.loop.AddSystem(Engine::LoopPhase::Navigation, 0,
                             [] { Engine::NavMeshAgent::StepAll(Engine::Time::deltaTime()); });
        world.scene.CreateGameObject("Ground").AddComponent<Engine::NavMeshSurface>().size = {40.0f, 40.0f};

        Engine::GameObject& root = world.scene.CreateGameObject("Dude", nullptr, false);
        dude = &root.AddComponent<CoreMechanic::Dudes::Dude>();
        agent = &root.AddComponent<Engine::NavMeshAgent>();
        animator = &root.AddComponent<Engine::Animator>();
        run = &root.AddComponent<CountingAnimator>();
        model = &world.scene.CreateGameObject("Model", &root.transform()).transform();
        dude->agent = agent;
        dude->animator = animator;
        dude->runAnimators = {run};
        root.SetActive(true);
        world.Step();
    }

    Engine::Transform& Root() const { return dude->gameObject().transform(); }

    // Steps until `outcome` leaves Running, at most `limit` frames; returns the frames stepped.
    int StepUntilDone(const Outcome& outcome, int limit = 600) {
        int frames = 0;
        while (outcome == Outcome::Running && frames < limit) {
            world.Step();
            ++frames;
        }
        return frames;
    }

    TestWorld world;
    Configs::DudesConfig config;
    CoreMechanic::Dudes::TaskFactory factory;
    CoreMechanic::Dudes::Dude* dude = nullptr;
    Engine::NavMeshAgent* agent = nullptr;
    Engine::Animator* animator = nullptr;
    CountingAnimator* run = nullptr;
    Engine::Transform* model = nullptr;
};

}  // namespace TasksTest
