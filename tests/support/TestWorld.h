#pragma once

#include "engine/core/PlayerLoop.h"
#include "engine/scene/Scene.h"

// A deterministic world for tests: a frame loop stepped at a fixed 1/60 s and one scene.
struct TestWorld {
    static constexpr double FrameTime = 1.0 / 60.0;

    Engine::PlayerLoop loop;
    Engine::Scene scene{loop, "Test"};

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.RunFrame(FrameTime);
        }
    }
};
