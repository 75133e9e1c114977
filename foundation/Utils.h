#pragma once

#include <iterator>
#include <ranges>

#include "engine/core/Random.h"
#include "engine/math/Color.h"

namespace Tools {

class Utils {
public:
    // The colour tolerance: two colours match when their 4D distance is strictly below it.
    static constexpr float ComparisonAccuracy = 0.01f;

    static bool Compare(const Engine::Color& a, const Engine::Color& b);
    static bool Compare(const Engine::Color& a, const Engine::Color& b, float accuracy);

    // A random element of any indexable container, drawn from the global generator. An empty list gives a
    // value-initialised element and draws nothing, so callers need no emptiness check and the sequence of
    // draws stays the same whether or not a list happened to be empty.
    template <std::ranges::random_access_range List>
    static std::ranges::range_value_t<const List&> GetRandom(const List& list) {
        const auto count = static_cast<int>(std::ranges::size(list));
        if (count == 0) {
            return {};
        }
        return std::ranges::begin(list)[Engine::Random::Range(0, count)];
    }
};

}  // namespace Tools
