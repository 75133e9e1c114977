#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Engine {

// One point of a curve. Tangents are slopes (value per unit of time) on each side of the key.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// A value over time through keyframes, cubic Hermite between neighbours. Before the first key and after
// the last it holds their values; a single key is a constant and an empty curve is 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in strictly increasing time order; throws std::invalid_argument otherwise.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: slow out, slow in.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // An array of {"time", "value", "inTangent", "outTangent"} objects; the tangents may be left out (0).
    // Throws std::invalid_argument naming the bad key.
    static AnimationCurve FromJson(const nlohmann::json& json);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return _keys; }
    // Inserts in time order; a key at the same time as an existing one replaces it.
    void AddKey(const Keyframe& key);

private:
    std::vector<Keyframe> _keys;
};

}  // namespace Engine
