/*
 * Holds one global four-word state that each draw advances. Range and Value are built on NextUInt,
 * so seeding or restoring the state fixes the results that follow.
 */
#include "engine/core/Random.h"

namespace Engine {

namespace {
// Seeded once at start-up from the default seed below; --seed replaces it.
uint32_t g_s[4] = {0x12345678u, 0x6c078966u, 0xbb8d9b3bu, 0x93d6c5a2u};
}  // namespace

void Random::InitState(int32_t seed) {
    uint32_t x = static_cast<uint32_t>(seed);
    g_s[0] = x;
    for (int i = 1; i < 4; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. A zero word is followed by 1, so no seed gives
        // the all-zero state, from which the generator would only return 0.
        x = x * 1812433253u + 1u;
        g_s[i] = x;
    }
}

RandomState Random::State() {
    return {static_cast<int32_t>(g_s[0]), static_cast<int32_t>(g_s[1]), static_cast<int32_t>(g_s[2]),
            static_cast<int32_t>(g_s[3])};
}

void Random::SetState(const RandomState& state) {
    g_s[0] = static_cast<uint32_t>(state.s0);
    g_s[1] = static_cast<uint32_t>(state.s1);
    g_s[2] = static_cast<uint32_t>(state.s2);
    g_s[3] = static_cast<uint32_t>(state.s3);
}

uint32_t Random::NextUInt() {
    uint32_t t = g_s[0] ^ (g_s[0] << 11);
    g_s[0] = g_s[1];
    g_s[1] = g_s[2];
    g_s[2] = g_s[3];
    g_s[3] = g_s[3] ^ (g_s[3] >> 19) ^ t ^ (t >> 8);
    return g_s[3];
}

int Random::Range(int minInclusive, int maxExclusive) {
    // Drawn before the range check, so an empty range uses up a step too.
    const uint32_t r = NextUInt();
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // Widened to 64 bits because the span can exceed int. For Range(-2, 3) it is 5, and r = 7
    // gives -2 + 2 = 0.
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() {
    // Keeps 23 bits, which a float holds exactly, so 0 and 1 can both come out.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = Value();
    if (t >= 1.0f) {
        return maxInclusive;  // exact, whatever rounding the blend below would do
    }
    return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace Engine
