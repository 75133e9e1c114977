#pragma once

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TweenManager.h"

// A deterministic world for tests: a frame loop stepped at a fixed 1/60 s, tweens and particles in their
// phases, one scene.
struct TestWorld {
    static constexpr double FrameTime = 1.0 / 60.0;

    Engine::PlayerLoop loop;
    Engine::TweenManager tweens;
    Engine::Scene scene{loop, "Test"};

    TestWorld() {
        loop.AddSystem(Engine::LoopPhase::Tweens, 0, [this] { tweens.Update(Engine::Time::deltaTime()); });
        loop.AddSystem(Engine::LoopPhase::Particles, 0,
                       [] { Engine::ParticleSystem::SimulateAll(Engine::Time::deltaTime()); });
    }

    // Suspended tasks may hold on to scene objects: they go first.
    ~TestWorld() { loop.Tasks().DestroyDetached(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.RunFrame(FrameTime);
        }
    }
};
