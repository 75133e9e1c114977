/*
 * Turns a JSON object into typed, checked values for the config classes. Text or a file is parsed
 * first, and the result must be an object before a loader exists. A typed getter then fetches its
 * value through Field, which also records the name as read, and hands it to a To... converter that
 * throws on a wrong type. The AtLeast and InRange getters go on to clamp and warn.
 * WarnUnknownFields compares the object with the recorded names, so it belongs after the last
 * getter call.
 */
#include "foundation/ConfigLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

namespace Configs {

namespace {

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// An empty field leaves out the field part, as for errors about the whole document. With source
// "a.json", field "speed" and text "missing" the line is: a.json: field "speed": missing.
std::string Message(std::string_view source, std::string_view field, std::string_view text) {
    std::string line(source);
    if (!field.empty()) {
        line += ": field " + Quote(field);
    }
    line += ": ";
    line += text;
    // Messages stay on one line, whatever the parser or the data put in them.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return line;
}

// What a value is, for "expected ..., got ..." messages.
std::string Describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array of " + std::to_string(value.size());
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return value.dump();
        default:
            return "a " + std::string(value.type_name());
    }
}

std::string Indexed(std::string_view label, size_t index) {
    return std::string(label) + "[" + std::to_string(index) + "]";
}

// Returns -1 for a character that is not a hex digit, which ParseHexColor tests before combining
// two digits; 'B' and 'b' both give 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool ConfigLoader::ParseHexColor(std::string_view text, Engine::Color& color) {
    // The length is tested first, so text[0] exists and the digits after '#' come in whole pairs,
    // which keeps text[i + 1] in bounds below.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    // Alpha starts at 1 because the six-digit form never writes the fourth channel.
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make 0..255, scaled to 0..1: "#FF8000" gives 255, 128 and 0, so 1, about
        // 0.502 and 0, with alpha 1.
        channels[channel] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    // Assigned only once all digits have parsed, so a failed call leaves the caller's colour as it
    // was.
    color = Engine::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}


ConfigLoader::ConfigLoader(nlohmann::json root, std::string source)
    : _root(std::move(root)), _source(std::move(source)) {}

// Parser errors are rethrown as ConfigError, so callers handle one type for both unreadable JSON
// and bad fields. The path becomes the source named in later messages.
ConfigLoader ConfigLoader::FromFile(const std::filesystem::path& path) {
    nlohmann::json root;
    try {
        root = Engine::JsonFile::Read(path);
    } catch (const Engine::JsonFileError& e) {
        throw ConfigError(e.what());
    }
    return FromJson(std::move(root), path.string());
}

ConfigLoader ConfigLoader::FromText(std::string_view text, std::string source) {
    nlohmann::json root;
    try {
        root = Engine::JsonFile::Parse(text, source);
    } catch (const Engine::JsonFileError& e) {
        throw ConfigError(e.what());
    }
    // The source is moved only here, because the parse above still needs it.
    return FromJson(std::move(root), std::move(source));
}

ConfigLoader ConfigLoader::FromJson(nlohmann::json root, std::string source) {
    // The getters look fields up by key, so an array or a bare number at the top level is refused
    // here, before a loader is built.
    if (!root.is_object()) {
        throw ConfigError(
            Message(source, {}, "expected a JSON object at the top level, got " + Describe(root)));
    }
    return ConfigLoader(std::move(root), std::move(source));
}

void ConfigLoader::Warn(std::string_view field, std::string_view message) const {
    Engine::Log::Warning(Message(_source, field, message));
}

// Always throws, and the converters rely on it: they go on to use the value without a return after
// the call.
void ConfigLoader::Fail(std::string_view field, std::string_view reason) const {
    throw ConfigError(Message(_source, field, reason));
}

std::string ConfigLoader::FormatFloat(float value) {
    return Engine::NumberText::Format(value);
}

// Fields have no defaults here: an absent one throws. The reference points into _root, so it must
// not outlive the loader.
const nlohmann::json& ConfigLoader::Field(std::string_view field) {
    const auto it = _root.find(std::string(field));
    if (it == _root.end()) {
        Fail(field, "missing");
    }
    // Recorded before the type is checked, so a field counts as read as soon as it is found and
    // asked for.
    _read.emplace(field);
    return *it;
}

// Looks at top-level keys only; keys inside a nested value are not examined. A getter called after
// this would come too late to keep its field out of the warnings.
void ConfigLoader::WarnUnknownFields() const {
    for (const auto& [key, value] : _root.items()) {
        if (!_read.contains(key)) {
            Warn(key, "unknown field, ignored");
        }
    }
}

float ConfigLoader::ToFloat(const nlohmann::json& value, std::string_view label) const {
    if (!value.is_number()) {
        Fail(label, "expected a number, got " + Describe(value));
    }
    // JSON numbers are read as double and then narrowed. 1e39 is a valid double but beyond the
    // float maximum of about 3.4e38, so it becomes infinity and is refused below.
    const auto result = static_cast<float>(value.get<double>());
    if (!std::isfinite(result)) {
        Fail(label, "the number " + value.dump() + " is out of range for a float");
    }
    return result;
}

std::string ConfigLoader::ToName(const nlohmann::json& value, std::string_view label) const {
    if (!value.is_string()) {
        Fail(label, "expected a name (a string), got " + Describe(value));
    }
    return value.get<std::string>();
}

// Hands back the same reference it was given, so a caller can check and bind in one expression.
// Length is left to the caller, and an empty array passes.
const nlohmann::json& ConfigLoader::ToArray(const nlohmann::json& value, std::string_view label,
                                            std::string_view expected) const {
    if (!value.is_array()) {
        Fail(label, "expected " + std::string(expected) + ", got " + Describe(value));
    }
    return value;
}

Engine::Color ConfigLoader::ToColor(const nlohmann::json& value, std::string_view label) const {
    static constexpr std::string_view expected = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
    Engine::Color color;
    if (value.is_string()) {
        if (!ParseHexColor(value.get_ref<const std::string&>(), color)) {
            // Preview shows the text itself, where Describe would say only "a string".
            Fail(label, std::string("expected ") + std::string(expected) + ", got " + Engine::JsonFile::Preview(value));
        }
        return color;
    }
    // The array form must include alpha; only the hex form may leave it out.
    if (!value.is_array() || value.size() != 4) {
        Fail(label, std::string("expected ") + std::string(expected) + ", got " + Describe(value));
    }
    float channels[4];
    for (size_t i = 0; i < 4; ++i) {
        channels[i] = ToFloat(value[i], Indexed(label, i));
        // A component outside 0..1 is an error, not clamped like the limited getters. Labels nest,
        // so a bad green in the third entry of a list named "colors" is reported as colors[2][1].
        if (channels[i] < 0.0f || channels[i] > 1.0f) {
            Fail(Indexed(label, i), "colour components are 0..1, got " + FormatFloat(channels[i]));
        }
    }
    return Engine::Color(channels[0], channels[1], channels[2], channels[3]);
}

// A value equal to the minimum passes without a warning. The label is used only for the message.
float ConfigLoader::AtLeast(std::string_view label, float value, float min) const {
    if (value < min) {
        Warn(label, FormatFloat(value) + " is below the minimum " + FormatFloat(min) + "; using " +
                        FormatFloat(min));
        return min;
    }
    return value;
}

float ConfigLoader::Float(std::string_view field) {
    return ToFloat(Field(field), field);
}

float ConfigLoader::FloatAtLeast(std::string_view field, float min) {
    return AtLeast(field, Float(field), min);
}

float ConfigLoader::FloatInRange(std::string_view field, float min, float max) {
    const float value = Float(field);
    // Returning at once from the upper limit means one value gives at most one warning: 0.7 in
    // 0..0.5 becomes 0.5 and never reaches the lower check.
    if (value > max) {
        Warn(field, FormatFloat(value) + " is above the maximum " + FormatFloat(max) + "; using " +
                        FormatFloat(max));
        return max;
    }
    return AtLeast(field, value, min);
}

int ConfigLoader::Int(std::string_view field) {
    const nlohmann::json& value = Field(field);
    if (!value.is_number()) {
        Fail(field, "expected an integer, got " + Describe(value));
    }
    // A float with no fraction (6.0) is an integer too; 6.5 is not.
    const double number = value.get<double>();
    if (value.is_number_float() && std::trunc(number) != number) {
        Fail(field, "expected an integer, got " + value.dump());
    }
    // Unsigned values are compared as uint64_t, so 3000000000 is refused against 2147483647
    // without any conversion. The others are compared as double, which holds both int limits
    // exactly.
    const bool fits =
        value.is_number_unsigned()
            ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
            : number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    if (!fits) {
        Fail(field, "the integer " + value.dump() + " is out of range");
    }
    // The range check has to come first, since converting a double that does not fit in an int is
    // undefined behaviour.
    return value.is_number_float() ? static_cast<int>(number) : static_cast<int>(value.get<int64_t>());
}

int ConfigLoader::IntAtLeast(std::string_view field, int min) {
    const int value = Int(field);
    if (value < min) {
        Warn(field, std::to_string(value) + " is below the minimum " + std::to_string(min) + "; using " +
                        std::to_string(min));
        return min;
    }
    return value;
}

std::string ConfigLoader::Name(std::string_view field) {
    return ToName(Field(field), field);
}

// One entry that is not a string fails the whole list, named by its index. An empty list is
// returned as such, so a config that needs entries must check for that itself.
std::vector<std::string> ConfigLoader::Names(std::string_view field) {
    const nlohmann::json& list = ToArray(Field(field), field, "a list of names");
    std::vector<std::string> names;
    names.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        names.push_back(ToName(list[i], Indexed(field, i)));
    }
    return names;
}

glm::vec2 ConfigLoader::Range(std::string_view field) {
    const nlohmann::json& value = ToArray(Field(field), field, "a range [x, y]");
    if (value.size() != 2) {
        Fail(field, "expected a range [x, y], got " + Describe(value));
    }
    return {ToFloat(value[0], Indexed(field, 0)), ToFloat(value[1], Indexed(field, 1))};
}

glm::vec2 ConfigLoader::RangeAtLeast(std::string_view field, float min) {
    const glm::vec2 value = Range(field);
    if (value.x >= min && value.y >= min) {
        return value;
    }
    // One warning for the field, even when both ends are off.
    const glm::vec2 clamped(std::max(value.x, min), std::max(value.y, min));
    Warn(field, "[" + FormatFloat(value.x) + ", " + FormatFloat(value.y) + "] is below the minimum " +
                    FormatFloat(min) + "; using [" + FormatFloat(clamped.x) + ", " + FormatFloat(clamped.y) +
                    "]");
    return clamped;
}

Engine::Color ConfigLoader::Color(std::string_view field) {
    return ToColor(Field(field), field);
}

// Entries may mix the hex and array forms, since each one is converted on its own.
std::vector<Engine::Color> ConfigLoader::Colors(std::string_view field) {
    const nlohmann::json& list = ToArray(Field(field), field, "a list of colours");
    std::vector<Engine::Color> colors;
    colors.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        colors.push_back(ToColor(list[i], Indexed(field, i)));
    }
    return colors;
}

}  // namespace Configs
