#pragma once

#include <gtest/gtest.h>

#include "engine/core/Random.h"

// Seeds the global generator for each test and puts back whatever state it had before.
class SeededRandomTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Random::InitState(20240611); }

    // `state` advanced by `draws` raw steps, leaving the global generator as it was.
    static Engine::RandomState Advanced(Engine::RandomState state, int draws) {
        const Engine::Random::Scope keep;
        Engine::Random::SetState(state);
        for (int i = 0; i < draws; ++i) {
            Engine::Random::NextUInt();
        }
        return Engine::Random::State();
    }

private:
    Engine::Random::Scope _restore;
};
