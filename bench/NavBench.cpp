#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace Engine;

namespace {

constexpr float Step = 1.0f / 60.0f;

// A crowd as the game builds it, only much bigger: dudes and bombs with the agents of their templates,
// walking to fresh random points over a 10 x 15 painting with a margin of ground around it.
struct Crowd {
    PlayerLoop loop;
    Scene scene{loop, "NavBench"};
    std::vector<NavMeshAgent*> agents;

    Crowd(int dudes, int bombs) {
        Random::InitState(2024);
        scene.CreateGameObject("Ground").AddComponent<NavMeshSurface>().size = {12.0f, 17.0f};
        const int count = dudes + bombs;
        for (int i = 0; i < count; ++i) {
            const bool bomb = i >= dudes;
            GameObject& go = scene.CreateGameObject(bomb ? "Bomb" : "Dude");
            go.transform().SetPosition({-4.8f + 1.6f * static_cast<float>(i % 7), 0.0f,
                                        -7.2f + 1.6f * static_cast<float>(i / 7)});
            auto& agent = go.AddComponent<NavMeshAgent>();
            // assets/templates/Dude.json and Bomb.json; dudes rank by arrival as the dude manager ranks them.
            agent.speed = bomb ? 1.1f : 1.6f;
            agent.acceleration = bomb ? 6.0f : 10.0f;
            agent.angularSpeed = bomb ? 360.0f : 540.0f;
            agent.radius = bomb ? 0.5f : 0.45f;
            agent.avoidancePriority = bomb ? 40 : 2 + i;
            agent.SetDestination(RandomPoint());
            agents.push_back(&agent);
        }
    }

    static glm::vec3 RandomPoint() { return {Random::Range(-4.5f, 4.5f), 0.0f, Random::Range(-7.0f, 7.0f)}; }

    // Whoever arrived walks on to a new point, as the dudes' walk tasks keep them going.
    void Retarget() {
        for (NavMeshAgent* agent : agents) {
            if (agent->remainingDistance() <= 0.1f) {
                agent->SetDestination(RandomPoint());
            }
        }
    }
};

double g_nanosecondsWithoutAvoidance = 0.0;

// One navigation step of 60 dudes and 10 bombs (NavMeshAgent::StepAll), with or without avoidance. The
// crowd walks for two seconds first, so that the avoidance meets a mixed, moving crowd. The run without
// avoidance goes first; the one with it reports how many times dearer it is ("vs_off").
void BM_NavStep(benchmark::State& state) {
    const bool avoidance = state.range(0) != 0;
    const bool previous = NavMeshAgent::AvoidanceEnabled();
    NavMeshAgent::SetAvoidanceEnabled(avoidance);
    {
        Crowd crowd(60, 10);
        for (int i = 0; i < 120; ++i) {
            NavMeshAgent::StepAll(Step);
            crowd.Retarget();
        }
        double stepSeconds = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            NavMeshAgent::StepAll(Step);
            stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            crowd.Retarget();
        }
        const double nanoseconds = stepSeconds * 1e9 / static_cast<double>(state.iterations());
        state.counters["ns_per_step"] = nanoseconds;
        if (!avoidance) {
            g_nanosecondsWithoutAvoidance = nanoseconds;
        } else if (g_nanosecondsWithoutAvoidance > 0.0) {
            state.counters["vs_off"] = nanoseconds / g_nanosecondsWithoutAvoidance;
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(crowd.agents.size()));
    }
    NavMeshAgent::SetAvoidanceEnabled(previous);
}
BENCHMARK(BM_NavStep)->ArgName("avoidance")->Arg(0)->Arg(1);

}  // namespace
