#pragma once

#include <algorithm>
#include <iterator>
#include <ranges>
#include <utility>

#include "engine/core/Random.h"

namespace Tools {

// In-place list helpers drawing from the global generator, or from a caller's own generator state.
class ListUtils {
public:
    // Fisher-Yates over the whole list: exactly size() draws.
    template <std::ranges::random_access_range List>
    static void Shuffle(List& list) {
        Shuffle(list, static_cast<int>(std::ranges::size(list)));
    }

    // Settles the first `count` positions (clamped to the size) as a uniform random pick from the whole
    // list; the rest keep whatever was left. One draw per settled position, even when an element stays put,
    // so the number of draws depends only on `count` and the size. A negative count draws nothing.
    template <std::ranges::random_access_range List>
    static void Shuffle(List& list, int count) {
        const auto size = static_cast<int>(std::ranges::size(list));
        const int n = std::clamp(count, 0, size);
        auto items = std::ranges::begin(list);
        for (int i = 0; i < n; ++i) {
            const int j = Engine::Random::Range(i, size);
            if (j != i) {
                auto picked = std::move(items[j]);
                auto current = std::move(items[i]);
                items[i] = std::move(picked);
                items[j] = std::move(current);
            }
        }
    }

    // The same shuffles, drawing from `state` instead of the global generator: `state` comes back advanced
    // by the draws made, and the global generator is left exactly as it was.
    template <std::ranges::random_access_range List>
    static void Shuffle(List& list, Engine::RandomState& state) {
        WithState(state, [&] { Shuffle(list); });
    }

    template <std::ranges::random_access_range List>
    static void Shuffle(List& list, Engine::RandomState& state, int count) {
        WithState(state, [&] { Shuffle(list, count); });
    }

    // Replaces every element, in order, by modificator(element); any draws the modificator makes come from
    // `state`, which comes back advanced, and the global generator is left as it was.
    template <std::ranges::random_access_range List, typename Modificator>
    static void Modify(List& list, Modificator&& modificator, Engine::RandomState& state) {
        WithState(state, [&] {
            auto items = std::ranges::begin(list);
            const auto size = std::ranges::size(list);
            for (decltype(std::ranges::size(list)) i = 0; i < size; ++i) {
                items[i] = modificator(items[i]);
            }
        });
    }

private:
    // Runs `action` with `state` as the global generator state and writes the advanced state back. If the
    // action throws, the global state is still restored and `state` is left untouched.
    template <typename Action>
    static void WithState(Engine::RandomState& state, Action&& action) {
        const Engine::Random::Scope restoreGlobal;
        Engine::Random::SetState(state);
        action();
        state = Engine::Random::State();
    }
};

}  // namespace Tools
