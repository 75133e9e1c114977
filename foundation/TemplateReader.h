#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/math/Color.h"

namespace Tools {

// Reads the fields of a template's data (one JSON object, or an object inside it) for a template builder.
// Wrong or missing data throws Engine::TemplateError as "<file>: <field>: <reason>", where a field inside
// a child object is named "child.field". Colours are "#RRGGBB" or "#RRGGBBAA".
class TemplateReader {
public:
    TemplateReader(const nlohmann::json& object, std::filesystem::path file, std::string prefix = "");

    // The object under `key`, read with "key." before its field names.
    TemplateReader Child(std::string_view key) const;

    float Number(std::string_view key) const;
    glm::vec2 Pair(std::string_view key) const;
    glm::vec3 Triple(std::string_view key) const;
    // `fallback` when the field is absent.
    glm::vec3 Triple(std::string_view key, glm::vec3 fallback) const;
    Engine::Color Color(std::string_view key) const;
    std::string Text(std::string_view key) const;

    [[noreturn]] void Fail(std::string_view key, std::string_view reason) const;
    const std::filesystem::path& file() const { return _file; }

private:
    const nlohmann::json& At(std::string_view key) const;

    const nlohmann::json& _object;
    std::filesystem::path _file;
    std::string _prefix;
};

}  // namespace Tools
