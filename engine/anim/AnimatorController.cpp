#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <initializer_list>

#include "engine/anim/Animator.h"
#include "engine/core/JsonFile.h"
#include "engine/scene/TemplateLibrary.h"

namespace Engine {

namespace {

using nlohmann::json;

// One JSON object of the controller, with the dotted name it has in error messages.
class Reader {
public:
    // Keeps references to the JSON object and the source name, so both must outlive the reader;
    // only the field name is its own copy.
    Reader(const json& object, const std::string& source, std::string field)
        : _object(object), _source(source), _field(std::move(field)) {
        if (!_object.is_object()) {
            FailHere("is not an object");
        }
    }

    // For faults of the object itself rather than of one key. The top object has an empty field
    // name, so "(top)" stands in for it.
    [[noreturn]] void FailHere(const std::string& reason) const {
        throw TemplateError(_source + ": " + (_field.empty() ? std::string("(top)") : _field) + ": " + reason);
    }
    [[noreturn]] void Fail(std::string_view key, const std::string& reason) const {
        throw TemplateError(_source + ": " + Name(key) + ": " + reason);
    }
    // With the field "transitions[2]" the key "blend" gives "transitions[2].blend"; at the top
    // level the key stands alone.
    std::string Name(std::string_view key) const {
        return _field.empty() ? std::string(key) : _field + "." + std::string(key);
    }

    // A typo in a key would otherwise just leave a part still.
    void OnlyKeys(std::initializer_list<std::string_view> known) const {
        for (auto it = _object.begin(); it != _object.end(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
                Fail(it.key(), "unknown field");
            }
        }
    }

    bool Has(std::string_view key) const { return _object.contains(key); }
    const json& At(std::string_view key) const {
        auto it = _object.find(key);
        if (it == _object.end()) {
            Fail(key, "missing");
        }
        return *it;
    }

    std::string Text(std::string_view key) const {
        const json& v = At(key);
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            Fail(key, "must be a non-empty string");
        }
        return v.get<std::string>();
    }
    float Number(std::string_view key, float fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = At(key);
        if (!v.is_number() || !(std::abs(v.get<double>()) <= std::numeric_limits<float>::max())) {
            Fail(key, "must be a number");
        }
        return v.get<float>();
    }
    float Number(std::string_view key) const {
        At(key);
        return Number(key, 0.0f);
    }
    int Integer(std::string_view key, int fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = At(key);
        const bool fits = v.is_number_unsigned()
                              ? v.get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()}
                              : v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    v.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            Fail(key, "must be an integer");
        }
        return v.get<int>();
    }
    bool Flag(std::string_view key, bool fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = At(key);
        if (!v.is_boolean()) {
            Fail(key, "must be true or false");
        }
        return v.get<bool>();
    }
    const json& Array(std::string_view key) const {
        const json& v = At(key);
        if (!v.is_array()) {
            Fail(key, "must be an array");
        }
        return v;
    }
    Reader Child(std::string_view key) const { return Reader(At(key), _source, Name(key)); }
    Reader Element(std::string_view key, size_t index) const {
        return Reader(At(key).at(index), _source, Name(key) + "[" + std::to_string(index) + "]");
    }
    const json& object() const { return _object; }

private:
    const json& _object;
    const std::string& _source;
    std::string _field;
};

// Accepts only paths without an empty segment: "Model/Body" passes, while "/Model", "Model/" and
// "Model//Body" do not.
bool ValidPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') {
        return false;
    }
    return path.find("//") == std::string::npos;
}

// Every number may be left out and then reads as 0. A channel with only an offset has amplitude 0,
// so it evaluates to that constant.
PoseChannel ReadChannel(const Reader& r) {
    r.OnlyKeys({"offset", "amplitude", "frequency", "phase"});
    PoseChannel c;
    c.offset = r.Number("offset", 0.0f);
    c.amplitude = r.Number("amplitude", 0.0f);
    c.frequency = r.Number("frequency", 0.0f);
    c.phase = r.Number("phase", 0.0f);
    return c;
}

// Returns whether the property animates anything (a channel present in the data counts).
bool ReadChannels(const Reader& r, PoseChannel3& out) {
    // Presence decides, not the values: "x": {} returns true with an all-zero channel, while an
    // object with no axes returns false.
    r.OnlyKeys({"x", "y", "z"});
    bool any = false;
    if (r.Has("x")) {
        out.x = ReadChannel(r.Child("x"));
        any = true;
    }
    if (r.Has("y")) {
        out.y = ReadChannel(r.Child("y"));
        any = true;
    }
    if (r.Has("z")) {
        out.z = ReadChannel(r.Child("z"));
        any = true;
    }
    return any;
}

AnimatorController::ConditionMode ReadMode(const Reader& r) {
    const std::string mode = r.Text("mode");
    if (mode == "Equals") {
        return AnimatorController::ConditionMode::Equals;
    }
    if (mode == "NotEqual") {
        return AnimatorController::ConditionMode::NotEqual;
    }
    if (mode == "Greater") {
        return AnimatorController::ConditionMode::Greater;
    }
    if (mode == "Less") {
        return AnimatorController::ConditionMode::Less;
    }
    // Fail does not return, so no value is needed after it. The names above are matched with their
    // exact case.
    r.Fail("mode", "\"" + mode + "\" is not Equals, NotEqual, Greater or Less");
}

}  // namespace

// Greater and Less are strict: Greater with value 3 holds for 4 but not for 3.
bool AnimatorController::Condition::Holds(int actual) const {
    switch (mode) {
        case ConditionMode::Equals: return actual == value;
        case ConditionMode::NotEqual: return actual != value;
        case ConditionMode::Greater: return actual > value;
        case ConditionMode::Less: return actual < value;
    }
    return false;
}

std::unique_ptr<AnimatorController> AnimatorController::FromJson(const json& data, const std::string& source) {
    // The constructor is private, which std::make_unique cannot call. If a later check throws, the
    // pointer frees the half-built controller.
    std::unique_ptr<AnimatorController> c(new AnimatorController());
    c->_source = source;
    const Reader top(data, source, "");
    top.OnlyKeys({"parameters", "defaultState", "states", "transitions"});

    // Parameters.
    const json& parameters = top.Array("parameters");
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Reader p = top.Element("parameters", i);
        p.OnlyKeys({"name", "type", "default"});
        Parameter parameter;
        parameter.name = p.Text("name");
        parameter.id = Animator::StringToHash(parameter.name);
        // Compared by id, not by name, because FindParameter searches by id and could only ever
        // return the first of two equal ones.
        for (const Parameter& other : c->_parameters) {
            if (other.id == parameter.id) {
                p.Fail("name", "\"" + parameter.name + "\" is declared twice");
            }
        }
        const std::string type = p.Text("type");
        if (type == "Trigger") {
            parameter.type = AnimatorParameterType::Trigger;
            if (p.Has("default")) {
                p.Fail("default", "a trigger has no default");
            }
        } else if (type == "Int") {
            parameter.type = AnimatorParameterType::Int;
            parameter.defaultInt = p.Integer("default", 0);
        } else {
            p.Fail("type", "\"" + type + "\" is not Trigger or Int");
        }
        c->_parameters.push_back(std::move(parameter));
    }

    // States: the part paths are gathered across all of them, so every state poses the same parts.
    const json& states = top.Array("states");
    if (states.empty()) {
        top.Fail("states", "needs at least one state");
    }
    struct RawPart {
        std::string path;
        PartMotion motion;
        PartChannels channels;
    };
    // One list per state, in state order. The parts wait here because their final indices are
    // known only after all states have been read.
    std::vector<std::vector<RawPart>> rawParts(states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        const Reader s = top.Element("states", i);
        s.OnlyKeys({"name", "loop", "duration", "parts"});
        State state;
        state.name = s.Text("name");
        // A transition's "from" reads "Any" as AnyState before it looks up names, so a state
        // called that could not be named there.
        if (state.name == "Any") {
            s.Fail("name", "\"Any\" is kept for transitions from any state");
        }
        // The state is added at the end of this loop, so the search sees only the earlier ones and
        // a hit is a real duplicate.
        if (c->FindState(state.name) >= 0) {
            s.Fail("name", "\"" + state.name + "\" is declared twice");
        }
        state.loop = s.Flag("loop", true);
        // A state that ends needs a duration above 0: EvaluateState clamps time to it, and exit
        // times are fractions of it.
        if (!state.loop) {
            state.duration = s.Number("duration");
            if (state.duration <= 0.0f) {
                s.Fail("duration", "must be above 0");
            }
        } else if (s.Has("duration")) {
            s.Fail("duration", "only a state that does not loop has a duration");
        }
        if (s.Has("parts")) {
            const Reader parts = s.Child("parts");
            // nlohmann::json keeps object keys sorted, so the parts come in key order, not in the
            // order written in the file.
            for (auto it = parts.object().begin(); it != parts.object().end(); ++it) {
                if (!ValidPath(it.key())) {
                    parts.Fail(it.key(), "is not a child path like \"Model/Body\"");
                }
                const Reader part = parts.Child(it.key());
                part.OnlyKeys({"position", "rotation", "scale"});
                RawPart raw;
                raw.path = it.key();
                if (part.Has("position")) {
                    raw.channels.position = ReadChannels(part.Child("position"), raw.motion.position);
                }
                if (part.Has("rotation")) {
                    raw.channels.rotation = ReadChannels(part.Child("rotation"), raw.motion.rotation);
                }
                if (part.Has("scale")) {
                    raw.channels.scale = ReadChannels(part.Child("scale"), raw.motion.scale);
                }
                rawParts[i].push_back(std::move(raw));
            }
        }
        c->_states.push_back(std::move(state));
    }
    for (const auto& parts : rawParts) {
        for (const RawPart& raw : parts) {
            auto at = std::find(c->_partPaths.begin(), c->_partPaths.end(), raw.path);
            // Taken before the push_back, which may invalidate the iterator. For a new path it
            // equals the old size: with two paths known, a third gets index 2, the slot the push
            // fills.
            size_t index = static_cast<size_t>(at - c->_partPaths.begin());
            if (at == c->_partPaths.end()) {
                c->_partPaths.push_back(raw.path);
                c->_partChannels.emplace_back();
            }
            PartChannels& channels = c->_partChannels[index];
            // Flags are joined over all states: if one state animates a part's rotation, the flag
            // is set for the controller, and states that don't mention it supply a zero offset.
            channels.position = channels.position || raw.channels.position;
            channels.rotation = channels.rotation || raw.channels.rotation;
            channels.scale = channels.scale || raw.channels.scale;
        }
    }
    for (size_t i = 0; i < states.size(); ++i) {
        State& state = c->_states[i];
        // The path list is complete now, so every state gets a slot for each part. Slots it does
        // not fill keep zero motion, and the search below always finds its path.
        state.parts.resize(c->_partPaths.size());
        for (RawPart& raw : rawParts[i]) {
            const auto at = std::find(c->_partPaths.begin(), c->_partPaths.end(), raw.path);
            state.parts[static_cast<size_t>(at - c->_partPaths.begin())] = raw.motion;
        }
    }

    const std::string defaultState = top.Text("defaultState");
    // Resolved only now, since FindState needs the finished state list.
    c->_defaultState = c->FindState(defaultState);
    if (c->_defaultState < 0) {
        top.Fail("defaultState", "no state named \"" + defaultState + "\"");
    }

    // Transitions.
    if (top.Has("transitions")) {
        const json& transitions = top.Array("transitions");
        for (size_t i = 0; i < transitions.size(); ++i) {
            const Reader t = top.Element("transitions", i);
            t.OnlyKeys({"from", "to", "trigger", "conditions", "exitTime", "blend"});
            Transition transition;
            const std::string from = t.Text("from");
            // For "Any", from keeps its initial AnyState. That is -1, the same value FindState
            // returns on failure, so the check must stay inside this branch.
            if (from != "Any") {
                transition.from = c->FindState(from);
                if (transition.from < 0) {
                    t.Fail("from", "no state named \"" + from + "\"");
                }
            }
            const std::string to = t.Text("to");
            transition.to = c->FindState(to);
            if (transition.to < 0) {
                t.Fail("to", "no state named \"" + to + "\"");
            }
            if (t.Has("trigger")) {
                const std::string trigger = t.Text("trigger");
                // The type is checked as well as the name, so an int parameter cannot serve as a
                // trigger.
                const Parameter* p = c->FindParameter(Animator::StringToHash(trigger));
                if (p == nullptr || p->type != AnimatorParameterType::Trigger) {
                    t.Fail("trigger", "no trigger parameter named \"" + trigger + "\"");
                }
                transition.hasTrigger = true;
                transition.triggerId = p->id;
            }
            if (t.Has("exitTime")) {
                // AnyState is tested first because -1 would be an invalid index. A looping state
                // has no duration to take a fraction of; with a duration of 2 seconds, an exitTime
                // of 0.75 means 1.5 seconds.
                if (transition.from == AnyState || c->_states[static_cast<size_t>(transition.from)].loop) {
                    t.Fail("exitTime", "needs a \"from\" state that does not loop");
                }
                transition.hasExitTime = true;
                transition.exitTime = t.Number("exitTime");
                if (transition.exitTime < 0.0f) {
                    t.Fail("exitTime", "must not be below 0");
                }
            }
            // Conditions only narrow a transition; by themselves they are not enough to declare
            // one.
            if (!transition.hasTrigger && !transition.hasExitTime) {
                t.FailHere("needs a \"trigger\" or an \"exitTime\"");
            }
            if (t.Has("conditions")) {
                const json& conditions = t.Array("conditions");
                for (size_t k = 0; k < conditions.size(); ++k) {
                    const Reader cr = t.Element("conditions", k);
                    cr.OnlyKeys({"parameter", "mode", "value"});
                    const std::string name = cr.Text("parameter");
                    const Parameter* p = c->FindParameter(Animator::StringToHash(name));
                    if (p == nullptr || p->type != AnimatorParameterType::Int) {
                        cr.Fail("parameter", "no int parameter named \"" + name + "\"");
                    }
                    Condition condition;
                    condition.parameterId = p->id;
                    condition.mode = ReadMode(cr);
                    // Makes the key required; Integer alone would quietly take 0 for a missing
                    // value.
                    cr.At("value");
                    condition.value = cr.Integer("value", 0);
                    transition.conditions.push_back(condition);
                }
            }
            // Required, unlike the trigger and the exit time. 0 is allowed and means no fade:
            // Animator::IsInTransition is false for a zero duration.
            transition.blend = t.Number("blend");
            if (transition.blend < 0.0f) {
                t.Fail("blend", "must not be below 0");
            }
            c->_transitions.push_back(std::move(transition));
        }
    }
    return c;
}

std::unique_ptr<AnimatorController> AnimatorController::FromFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw TemplateError(path + ": animator controller not found");
    }
    json data;
    try {
        data = JsonFile::Read(path);
    } catch (const JsonFileError& e) {
        throw TemplateError(e.what());
    }
    return FromJson(data, path);
}

// The pointer leads into _parameters. FromJson looks parameters up only after the last one is
// added, so no later push_back can move them.
const AnimatorController::Parameter* AnimatorController::FindParameter(int id) const {
    for (const Parameter& p : _parameters) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < _states.size(); ++i) {
        if (_states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void AnimatorController::EvaluateState(int state, float time, std::span<PartPose> out) const {
    // at() throws std::out_of_range for a bad index; -1 becomes a huge size_t and is caught too.
    const State& s = _states.at(static_cast<size_t>(state));
    // A state that does not loop holds its last pose: with a duration of 1.5, a time of 2.0 is
    // evaluated at 1.5. Looping states take the time as it is and repeat through the channels'
    // sine.
    const float t = s.loop ? time : std::min(time, s.duration);
    // A span shorter than the part list gets only the first parts; entries beyond the list are
    // left as they were.
    const size_t n = std::min(out.size(), s.parts.size());
    for (size_t i = 0; i < n; ++i) {
        const PartMotion& m = s.parts[i];
        out[i] = {m.position.Evaluate(t), m.rotation.Evaluate(t), m.scale.Evaluate(t)};
    }
}

}  // namespace Engine
