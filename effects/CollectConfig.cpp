/*
 * Turns JSON into a CollectConfig, and draws random values from its ranges. Load reads a file and
 * hands the parsed data to FromJson, which starts from a default-made config and overwrites the
 * fields that the data holds. The helpers ReadRange and ReadDirection check a value before it
 * reaches the config, and report a bad one through the reader, which knows the file and prefix.
 * Nothing is shared between calls, so a failed read leaves no half-filled config behind.
 */
#include "effects/CollectConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Random.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/TemplateReader.h"

namespace Corvane::Core::Effects {

namespace {

// ReadDirection searches this list, so a new enumerator has to be added here as well as in
// PathDirectionName, or data cannot select it.
constexpr CollectConfig::PathDirection AllDirections[] = {
    CollectConfig::PathDirection::Left,      CollectConfig::PathDirection::Right,
    CollectConfig::PathDirection::LeftAndRight, CollectConfig::PathDirection::Up,
    CollectConfig::PathDirection::Down,      CollectConfig::PathDirection::UpAndDown,
    CollectConfig::PathDirection::Forward,   CollectConfig::PathDirection::Back,
    CollectConfig::PathDirection::ForwardAndBack,
};

CollectConfig::MinMaxValue ReadRange(const Tools::TemplateReader& read, const char* key,
                                     CollectConfig::MinMaxValue fallback) {
    if (!read.Has(key)) {
        return fallback;
    }
    const glm::vec2 v = read.Pair(key);
    // Written as a negation so that a NaN at either end is refused too. [1, 1] passes and gives a
    // fixed value; [1.4, 0.9] fails.
    if (!(v.x <= v.y)) {
        read.Fail(key, "min is above max");
    }
    return {v.x, v.y};
}

CollectConfig::PathDirection ReadDirection(const Tools::TemplateReader& read, const char* key,
                                           CollectConfig::PathDirection fallback) {
    if (!read.Has(key)) {
        return fallback;
    }
    const std::string name = read.Text(key);
    for (CollectConfig::PathDirection d : AllDirections) {
        // The match is exact and case-sensitive: "left" is not "Left".
        if (name == CollectConfig::PathDirectionName(d)) {
            return d;
        }
    }
    // No return follows, so this function relies on Fail throwing.
    read.Fail(key, "no direction \"" + name + "\" (Left, Right, LeftAndRight, Up, Down, UpAndDown, Forward, Back, "
                   "ForwardAndBack)");
}

}  // namespace

float CollectConfig::MinMaxValue::Draw() const { return Engine::Random::Range(m_minValue, m_maxValue); }

CollectConfig::CollectConfig()
    : m_scaleProgress(Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)),
      m_progressCurve(Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)) {}

// These spellings are also what ReadDirection accepts, so changing one breaks the data files that
// use it.
const char* CollectConfig::PathDirectionName(PathDirection direction) {
    switch (direction) {
        case PathDirection::Left: return "Left";
        case PathDirection::Right: return "Right";
        case PathDirection::LeftAndRight: return "LeftAndRight";
        case PathDirection::Up: return "Up";
        case PathDirection::Down: return "Down";
        case PathDirection::UpAndDown: return "UpAndDown";
        case PathDirection::Forward: return "Forward";
        case PathDirection::Back: return "Back";
        case PathDirection::ForwardAndBack: return "ForwardAndBack";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

CollectConfig CollectConfig::FromJson(const nlohmann::json& data, const std::filesystem::path& file,
                                      const std::string& prefix) {
    if (!data.is_object()) {
        // Drops the prefix's last character, its separator: "flight." is reported as "flight".
        const std::string name = prefix.empty() ? "collect config" : prefix.substr(0, prefix.size() - 1);
        throw Engine::TemplateError(file.string() + ": " + name + ": not an object");
    }
    const Tools::TemplateReader read(data, file, prefix);
    CollectConfig config;
    // The field's current value serves as the fallback, so the defaults live in one place, the
    // class itself.
    config.m_delayTime = ReadRange(read, "delayTime", config.m_delayTime);
    // Checking the minimum is enough, since ReadRange has already ensured that the maximum is not
    // below it.
    if (config.m_delayTime.MinValue() < 0.0f) {
        read.Fail("delayTime", "must not be negative");
    }
    config.m_delayStartTime = ReadRange(read, "delayStartTime", config.m_delayStartTime);
    if (config.m_delayStartTime.MinValue() < 0.0f) {
        read.Fail("delayStartTime", "must not be negative");
    }
    // Unlike the two delays, these ranges may go below zero.
    config.m_posPerp = ReadRange(read, "posPerp", config.m_posPerp);
    config.m_lenghtPerp = ReadRange(read, "lenghtPerp", config.m_lenghtPerp);
    config.m_pathDirection = ReadDirection(read, "pathDirection", config.m_pathDirection);
    if (read.Has("scaleProgress")) {
        config.m_scaleProgress = read.Curve("scaleProgress");
    }
    if (read.Has("defaultScale")) {
        config.m_defaultScale = read.Number("defaultScale");
    }
    if (read.Has("progressCurve")) {
        config.m_progressCurve = read.Curve("progressCurve");
    }
    config.m_needRotate = read.Bool("needRotate", config.m_needRotate);
    config.m_rotate = ReadRange(read, "rotate", config.m_rotate);
    return config;
}

CollectConfig CollectConfig::Load(const std::filesystem::path& file) {
    nlohmann::json data;
    try {
        data = Engine::JsonFile::Read(file);
    } catch (const Engine::JsonFileError& e) {
        // Rethrown as the type FromJson uses, so callers can handle an unreadable file and a bad
        // field with one catch.
        throw Engine::TemplateError(e.what());
    }
    return FromJson(data, file);
}

}  // namespace Corvane::Core::Effects
