#include "foundation/Utils.h"

#include <cmath>

namespace Tools {

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b) { return Compare(a, b, ComparisonAccuracy); }

bool Utils::Compare(const Engine::Color& a, const Engine::Color& b, float accuracy) {
    const double dr = double(a.r) - b.r, dg = double(a.g) - b.g, db = double(a.b) - b.b, da = double(a.a) - b.a;
    return std::sqrt(dr * dr + dg * dg + db * db + da * da) < accuracy;
}

}  // namespace Tools
