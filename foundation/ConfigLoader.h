#pragma once

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/math/Color.h"

namespace Configs {

// A configuration file that cannot be used. what() is one line naming the file, the field when there is
// one, and the reason.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the fields of one configuration file (a JSON object) with the game's encodings and editor limits.
// Wrong data throws ConfigError; a value outside its limits is brought into them with one warning; fields
// that nobody read are reported by WarnUnknownFields. Encodings: a range (x, y) is [x, y]; a colour is
// "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] with components 0..1; names are strings.
class ConfigLoader {
public:
    static ConfigLoader FromFile(const std::filesystem::path& path);
    // `source` names the text in messages, as a file path would.
    static ConfigLoader FromText(std::string_view text, std::string source);

    const std::string& Source() const { return _source; }

    float Float(std::string_view field);
    float FloatAtLeast(std::string_view field, float min);
    float FloatInRange(std::string_view field, float min, float max);

    int Int(std::string_view field);
    int IntAtLeast(std::string_view field, int min);

    std::string Name(std::string_view field);
    std::vector<std::string> Names(std::string_view field);

    glm::vec2 Range(std::string_view field);
    // Each end at least `min`.
    glm::vec2 RangeAtLeast(std::string_view field, float min);

    Engine::Color Color(std::string_view field);
    std::vector<Engine::Color> Colors(std::string_view field);

    // One warning per field of the file that was never read.
    void WarnUnknownFields() const;

    // "<source>: field "<field>": <message>" as a warning, for rules a config checks itself.
    void Warn(std::string_view field, std::string_view message) const;
    [[noreturn]] void Fail(std::string_view field, std::string_view reason) const;

    // "#RRGGBB" or "#RRGGBBAA" into `color`; false when the text is neither.
    static bool ParseHexColor(std::string_view text, Engine::Color& color);

    // Shortest text that reads back as the same float, for messages.
    static std::string FormatFloat(float value);

private:
    ConfigLoader(nlohmann::json root, std::string source);
    static ConfigLoader FromJson(nlohmann::json root, std::string source);

    const nlohmann::json& Field(std::string_view field);

    float ToFloat(const nlohmann::json& value, std::string_view label) const;
    std::string ToName(const nlohmann::json& value, std::string_view label) const;
    Engine::Color ToColor(const nlohmann::json& value, std::string_view label) const;
    const nlohmann::json& ToArray(const nlohmann::json& value, std::string_view label,
                                  std::string_view expected) const;

    float AtLeast(std::string_view label, float value, float min) const;

    nlohmann::json _root;
    std::string _source;
    std::set<std::string, std::less<>> _read;
};

}  // namespace Configs
