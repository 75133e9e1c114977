#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/AnimationCurve.h"

namespace Corvane::Core::Effects {

// How the items of a collect flight move: their timings, the bend of their paths, their scale and turn.
// Asset data; a default-made config holds the values a fresh asset starts with.
class CollectConfig {
public:
    // Which way the bend of a world item's path reaches, in the main camera's axes.
    enum class PathDirection {
        Left = 0,
        Right = 1,
        LeftAndRight = 2,
        Up = 3,
        Down = 4,
        UpAndDown = 5,
        Forward = 6,
        Back = 7,
        ForwardAndBack = 8,
    };

    // A range that values are drawn from, uniformly, both ends included.
    class MinMaxValue {
    public:
        MinMaxValue() = default;
        MinMaxValue(float minValue, float maxValue) : m_minValue(minValue), m_maxValue(maxValue) {}

        float MinValue() const { return m_minValue; }
        float MaxValue() const { return m_maxValue; }
        // One draw of the engine's global generator.
        float Draw() const;

    private:
        float m_minValue = 0.0f;
        float m_maxValue = 0.0f;
    };

    CollectConfig();

    const MinMaxValue& DelayTime() const { return m_delayTime; }
    const MinMaxValue& DelayStartTime() const { return m_delayStartTime; }
    const MinMaxValue& PosPerp() const { return m_posPerp; }
    const MinMaxValue& LenghtPerp() const { return m_lenghtPerp; }
    PathDirection PathDir() const { return m_pathDirection; }
    const Engine::AnimationCurve& ScaleProgress() const { return m_scaleProgress; }
    float DefaultScale() const { return m_defaultScale; }
    const Engine::AnimationCurve& ProgressCurve() const { return m_progressCurve; }
    bool NeedRotate() const { return m_needRotate; }
    const MinMaxValue& Rotate() const { return m_rotate; }

    void SetDelayTime(MinMaxValue value) { m_delayTime = value; }
    void SetDelayStartTime(MinMaxValue value) { m_delayStartTime = value; }
    void SetPosPerp(MinMaxValue value) { m_posPerp = value; }
    void SetLenghtPerp(MinMaxValue value) { m_lenghtPerp = value; }
    void SetPathDir(PathDirection value) { m_pathDirection = value; }
    void SetScaleProgress(Engine::AnimationCurve curve) { m_scaleProgress = std::move(curve); }
    void SetDefaultScale(float value) { m_defaultScale = value; }
    void SetProgressCurve(Engine::AnimationCurve curve) { m_progressCurve = std::move(curve); }
    void SetNeedRotate(bool value) { m_needRotate = value; }
    void SetRotate(MinMaxValue value) { m_rotate = value; }

    // Reads a config from a JSON object such as
    //   {"delayTime": [0.9, 1.4], "pathDirection": "UpAndDown", "progressCurve": [{"time": 0, "value": 0}, ...]}
    // Every field is optional (absent: the fresh asset's value). Ranges are [min, max] with min <= max;
    // curves are key lists. A bad value throws Engine::TemplateError "<file>: <prefix><field>: <reason>".
    static CollectConfig FromJson(const nlohmann::json& data, const std::filesystem::path& file,
                                  const std::string& prefix = "");
    // A config file of its own (the same fields); a file that cannot be read fails naming it.
    static CollectConfig Load(const std::filesystem::path& file);

    static const char* PathDirectionName(PathDirection direction);

private:
    MinMaxValue m_delayTime{0.9f, 1.4f};
    MinMaxValue m_delayStartTime{0.0f, 0.3f};
    MinMaxValue m_posPerp{0.25f, 0.75f};
    MinMaxValue m_lenghtPerp{0.0f, 0.2f};
    PathDirection m_pathDirection = PathDirection::LeftAndRight;
    Engine::AnimationCurve m_scaleProgress;
    float m_defaultScale = 1.0f;
    Engine::AnimationCurve m_progressCurve;
    bool m_needRotate = false;
    MinMaxValue m_rotate{0.0f, 1080.0f};
};

}  // namespace Corvane::Core::Effects
