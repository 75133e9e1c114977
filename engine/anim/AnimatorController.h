#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/PartPose.h"
#include "engine/anim/PoseChannel.h"

namespace Engine {

enum class AnimatorParameterType { Trigger, Int };

// A state machine of procedural poses, read from a controller asset. Immutable once read; any number of
// Animators share one. Bad data throws TemplateError as "<source>: <field>: <reason>".
//
// Data: "parameters" (name, type "Trigger" or "Int", "default" for ints), "defaultState", "states"
// (name, "loop", "duration" for states that do not loop, "parts": path -> "position" / "rotation" /
// "scale" -> "x" / "y" / "z" -> offset, amplitude, frequency, phase) and "transitions" ("from" a state
// or "Any", "to", an optional "trigger", optional int "conditions", an optional "exitTime" as a fraction
// of the from-state's duration, and the cross-fade "blend" in seconds).
class AnimatorController {
public:
    struct Parameter {
        std::string name;
        int id = 0;  // Animator::StringToHash(name)
        AnimatorParameterType type = AnimatorParameterType::Trigger;
        int defaultInt = 0;
    };

    struct PartMotion {
        PoseChannel3 position;
        PoseChannel3 rotation;
        PoseChannel3 scale;
    };

    struct State {
        std::string name;
        bool loop = true;
        float duration = 0.0f;          // seconds; the pose holds its last value after it, unless looping
        std::vector<PartMotion> parts;  // one per entry of partPaths(); untouched parts stay zero
    };

    enum class ConditionMode { Equals, NotEqual, Greater, Less };
    struct Condition {
        int parameterId = 0;
        ConditionMode mode = ConditionMode::Equals;
        int value = 0;
        bool Holds(int actual) const;
    };

    static constexpr int AnyState = -1;
    struct Transition {
        int from = AnyState;    // state index, or AnyState
        int to = 0;
        bool hasTrigger = false;
        int triggerId = 0;
        bool hasExitTime = false;
        float exitTime = 0.0f;  // fraction of the from-state's duration
        std::vector<Condition> conditions;
        float blend = 0.0f;     // seconds
    };

    static std::unique_ptr<AnimatorController> FromJson(const nlohmann::json& data, const std::string& source);
    // Reads and parses a file; a missing or unreadable file is a TemplateError too.
    static std::unique_ptr<AnimatorController> FromFile(const std::string& path);

    const std::string& source() const { return _source; }
    const std::vector<Parameter>& parameters() const { return _parameters; }
    const Parameter* FindParameter(int id) const;
    const std::vector<std::string>& partPaths() const { return _partPaths; }
    const std::vector<PartChannels>& partChannels() const { return _partChannels; }  // per part path
    const std::vector<State>& states() const { return _states; }
    int FindState(std::string_view name) const;  // -1 when absent
    int defaultState() const { return _defaultState; }
    // "Any" transitions first, then the from-state's own, each in data order: the first that holds wins.
    const std::vector<Transition>& transitions() const { return _transitions; }

    // The state's offsets at `time` seconds into it, one per part path.
    void EvaluateState(int state, float time, std::span<PartPose> out) const;

private:
    AnimatorController() = default;

    std::string _source;
    std::vector<Parameter> _parameters;
    std::vector<std::string> _partPaths;
    std::vector<PartChannels> _partChannels;
    std::vector<State> _states;
    int _defaultState = 0;
    std::vector<Transition> _transitions;
};

}  // namespace Engine
