#pragma once

#include <cstdint>

namespace Engine {

// The whole state of the global generator: four signed 32-bit words.
struct RandomState {
    int32_t s0 = 0;
    int32_t s1 = 0;
    int32_t s2 = 0;
    int32_t s3 = 0;
    constexpr bool operator==(const RandomState&) const = default;
};

// The global seeded generator (xorshift128). Every unseeded draw in the game comes from here, on the
// main thread. One call of a draw below advances the state by exactly one step.
class Random {
public:
    static void InitState(int32_t seed);
    static RandomState State();
    static void SetState(const RandomState& state);

    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive]; both ends can come out.
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1], both ends included.
    static float Value();
    // One raw step of the generator.
    static uint32_t NextUInt();

    // Saves the global state and restores it on scope exit (for draws that must not disturb it).
    class Scope {
    public:
        Scope() : _saved(State()) {}
        ~Scope() { SetState(_saved); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RandomState _saved;
    };
};

}  // namespace Engine
