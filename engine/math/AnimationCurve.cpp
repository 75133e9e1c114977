/*
 * Builds keyframe curves and samples them with cubic Hermite interpolation. The factories and the
 * JSON reader all end in the vector constructor, which rejects non-finite numbers and times that
 * do not strictly increase. AddKey is the other way in and keeps the same two rules by checking
 * the key and then searching for its slot. Evaluate relies on both: it binary-searches the sorted
 * times and divides by the gap between neighbours without checking again.
 */
#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"

namespace Engine {

namespace {

void CheckFinite(const Keyframe& k, size_t index) {
    if (!std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.inTangent) ||
        !std::isfinite(k.outTangent)) {
        throw std::invalid_argument("AnimationCurve key " + std::to_string(index) +
                                    ": numbers must be finite");
    }
}

// Only an absent optional field falls back to 0; one that is present but not a number, null
// included, still throws.
float ReadNumber(const nlohmann::json& key, const char* name, size_t index, bool required) {
    const auto it = key.find(name);
    if (it == key.end()) {
        if (required) {
            throw std::invalid_argument("AnimationCurve key " + std::to_string(index) + ": missing \"" +
                                        name + "\"");
        }
        return 0.0f;
    }
    if (!it->is_number()) {
        throw std::invalid_argument("AnimationCurve key " + std::to_string(index) + ": \"" + name +
                                    "\" must be a number, got " + JsonFile::Preview(*it));
    }
    return it->get<float>();
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
    for (size_t i = 0; i < _keys.size(); ++i) {
        CheckFinite(_keys[i], i);
        // Equal times are refused as well, so the span Evaluate divides by is never zero.
        if (i > 0 && !(_keys[i].time > _keys[i - 1].time)) {
            throw std::invalid_argument("AnimationCurve key " + std::to_string(i) + ": time " +
                                        std::to_string(_keys[i].time) + " does not come after " +
                                        std::to_string(_keys[i - 1].time));
        }
    }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (!(t1 > t0)) {
        throw std::invalid_argument("AnimationCurve::Linear needs t1 > t0");
    }
    // With both tangents equal to the chord's slope the cubic collapses to a straight line:
    // Linear(0, 0, 2, 6) has slope 3 and gives 3 at time 1.
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (!(t1 > t0)) {
        throw std::invalid_argument("AnimationCurve::EaseInOut needs t1 > t0");
    }
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    if (!(t1 > t0)) {
        throw std::invalid_argument("AnimationCurve::Constant needs t1 > t0");
    }
    return AnimationCurve({{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& json) {
    if (!json.is_array()) {
        throw std::invalid_argument("AnimationCurve: expected an array of keys, got " +
                                    std::string(json.type_name()));
    }
    std::vector<Keyframe> keys;
    keys.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        const auto& key = json[i];
        if (!key.is_object()) {
            throw std::invalid_argument("AnimationCurve key " + std::to_string(i) +
                                        ": expected an object, got " + std::string(key.type_name()));
        }
        // Braced initialisers run left to right, so a key with several bad fields is reported by
        // the first in this order.
        keys.push_back({ReadNumber(key, "time", i, true), ReadNumber(key, "value", i, true),
                        ReadNumber(key, "inTangent", i, false), ReadNumber(key, "outTangent", i, false)});
    }
    // Keys are not sorted here; out-of-order input throws in the constructor.
    return AnimationCurve(std::move(keys));
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) {
        return 0.0f;
    }
    // The negated test also sends a NaN time here, so it never reaches the search.
    if (!(time > _keys.front().time)) {
        return _keys.front().value;
    }
    if (time >= _keys.back().time) {
        return _keys.back().value;
    }
    // First key after `time`; the clamps above leave it strictly inside the key range.
    const auto right = std::upper_bound(_keys.begin(), _keys.end(), time,
                                        [](float t, const Keyframe& k) { return t < k.time; });
    // A time exactly on an inner key picks that key as k0, so s is 0 and its value comes back
    // unchanged.
    const Keyframe& k0 = *(right - 1);
    const Keyframe& k1 = *right;
    const float span = k1.time - k0.time;
    const float s = (time - k0.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor span.
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

void AnimationCurve::AddKey(const Keyframe& key) {
    // Checked before anything changes, so a rejected key leaves the curve as it was.
    CheckFinite(key, _keys.size());
    const auto at = std::lower_bound(_keys.begin(), _keys.end(), key.time,
                                     [](const Keyframe& k, float t) { return k.time < t; });
    if (at != _keys.end() && at->time == key.time) {
        *at = key;
    } else {
        // Inserting before the first later key keeps the order: with keys at 0, 1 and 2, time 1.5
        // goes before 2.
        _keys.insert(at, key);
    }
}

}  // namespace Engine
