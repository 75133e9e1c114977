#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/math/AnimationCurve.h"
#include "engine/math/Color.h"

namespace Engine {
enum class HorizontalAlignment;
class Texture2D;
}  // namespace Engine

namespace Tools {

// Reads the fields of a template's data (one JSON object, or an object inside it) for a template builder.
// Wrong or missing data throws Engine::TemplateError as "<file>: <field>: <reason>", where a field inside
// a child object is named "child.field". Colours are "#RRGGBB" or "#RRGGBBAA".
class TemplateReader {
public:
    TemplateReader(const nlohmann::json& object, std::filesystem::path file, std::string prefix = "");

    // The object under `key`, read with "key." before its field names.
    TemplateReader Child(std::string_view key) const;

    bool Has(std::string_view key) const { return _object.contains(key); }
    // The raw value under `key`; "missing" when absent.
    const nlohmann::json& At(std::string_view key) const;

    float Number(std::string_view key) const;
    float Positive(std::string_view key) const;     // above 0
    float NonNegative(std::string_view key) const;  // 0 or more
    float Unit(std::string_view key) const;         // in 0..1
    glm::vec2 Pair(std::string_view key) const;
    // `fallback` when the field is absent.
    glm::vec2 Pair(std::string_view key, glm::vec2 fallback) const;
    // A pair with neither number negative.
    glm::vec2 Size(std::string_view key) const;
    glm::vec3 Triple(std::string_view key) const;
    // `fallback` when the field is absent.
    glm::vec3 Triple(std::string_view key, glm::vec3 fallback) const;
    // A whole number in min..max.
    int Int(std::string_view key, int min, int max) const;
    // Any whole number (up to a million either way).
    int Int(std::string_view key) const;
    bool Bool(std::string_view key) const;
    // `fallback` when the field is absent.
    bool Bool(std::string_view key, bool fallback) const;
    Engine::Color Color(std::string_view key) const;
    std::string Text(std::string_view key) const;
    // A text that must not be empty.
    std::string Name(std::string_view key) const;
    // The picture the field names: a PNG under the assets folder, named without its extension
    // ("textures/star"), loaded with clamped edges and the name as its own. An unreadable file fails on
    // the field.
    std::unique_ptr<Engine::Texture2D> Texture(std::string_view key) const;
    // A list of strings.
    std::vector<std::string> Names(std::string_view key) const;
    // A list of one or more "#RRGGBB[AA]" colours.
    std::vector<Engine::Color> Colors(std::string_view key) const;
    Engine::AnimationCurve Curve(std::string_view key) const;
    // "left", "center" or "right"; centre when the field is absent.
    Engine::HorizontalAlignment Align(std::string_view key) const;

    [[noreturn]] void Fail(std::string_view key, std::string_view reason) const;
    const std::filesystem::path& file() const { return _file; }
    // What goes before this object's field names in messages ("child." inside a child object).
    const std::string& prefix() const { return _prefix; }

private:
    const nlohmann::json& _object;
    std::filesystem::path _file;
    std::string _prefix;
};

}  // namespace Tools
