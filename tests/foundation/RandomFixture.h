#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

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

// --- Scripted draws of the global generator, for tests that say exactly what the next draws give.

// A generator state whose next raw outputs are `outputs` (at most four): the xorshift128 step run
// backwards. Step i takes t from state word i and yields prev ^ (prev >> 19) ^ t ^ (t >> 8), prev being
// the output before it (word 3 at first).
inline Engine::RandomState StateYielding(std::initializer_list<uint32_t> outputs) {
    if (outputs.size() > 4) {
        throw std::invalid_argument("StateYielding: at most four outputs");
    }
    uint32_t o[4] = {0, 0, 0, 0};
    std::copy(outputs.begin(), outputs.end(), o);
    const auto undoRight8 = [](uint32_t y) { return y ^ (y >> 8) ^ (y >> 16) ^ (y >> 24); };
    const auto undoLeft11 = [](uint32_t t) { return t ^ (t << 11) ^ (t << 22); };
    const auto word = [&](uint32_t out, uint32_t prev) { return undoLeft11(undoRight8(out ^ prev ^ (prev >> 19))); };
    const uint32_t w3 = word(o[3], o[2]);
    const uint32_t w0 = word(o[0], w3);
    const uint32_t w1 = word(o[1], o[0]);
    const uint32_t w2 = word(o[2], o[1]);
    const Engine::RandomState state{static_cast<int32_t>(w0), static_cast<int32_t>(w1), static_cast<int32_t>(w2),
                                    static_cast<int32_t>(w3)};
    const Engine::Random::Scope keep;
    Engine::Random::SetState(state);
    for (const uint32_t expected : outputs) {
        if (Engine::Random::NextUInt() != expected) {
            throw std::logic_error("StateYielding: the crafted state does not yield the outputs");
        }
    }
    return state;
}

// The raw output for which Random::Value() is nearest `value` (kept to 0..1).
inline uint32_t ValueDraw(float value) {
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 8388607.0f));
}
// What Random::Value() makes of a raw output.
inline float ValueOf(uint32_t raw) { return static_cast<float>(raw & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }
// The raw output for which Random::Range(0, count) gives `index`, whatever the count above it.
inline uint32_t IndexDraw(int index) { return static_cast<uint32_t>(index); }
