#pragma once

#include "engine/math/Color.h"

namespace Foundation {

class Utils {
public:
    // The colour tolerance: two colours match when their 4D distance is strictly below it.
    static constexpr float ComparisonAccuracy = 0.01f;

    static bool Compare(const Engine::Color& a, const Engine::Color& b);
    static bool Compare(const Engine::Color& a, const Engine::Color& b, float accuracy);
};

}  // namespace Foundation
