#pragma once

#include <gtest/gtest.h>

#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"

// One manager (the default while the test runs), a float to animate, and fixed 1/60 s steps.
class TweenFixture : public ::testing::Test {
protected:
    static constexpr float Frame = 1.0f / 60.0f;

    Engine::TweenManager manager;
    float value = 0.0f;

    Engine::Tween ValueTo(float end, float duration) {
        return Engine::Tweens::To([this] { return value; }, [this](const float& v) { value = v; }, end,
                                  duration);
    }
    // A tween of its own float.
    static Engine::Tween FloatTo(float& target, float end, float duration) {
        return Engine::Tweens::To([&target] { return target; }, [&target](const float& v) { target = v; },
                                  end, duration);
    }
    void Step(int frames, float dt = Frame) {
        for (int i = 0; i < frames; ++i) {
            manager.Update(dt);
        }
    }
};
