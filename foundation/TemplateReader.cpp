#include "foundation/TemplateReader.h"

#include "engine/scene/TemplateLibrary.h"
#include "foundation/ConfigLoader.h"

namespace Tools {

using nlohmann::json;

TemplateReader::TemplateReader(const json& object, std::filesystem::path file, std::string prefix)
    : _object(object), _file(std::move(file)), _prefix(std::move(prefix)) {}

void TemplateReader::Fail(std::string_view key, std::string_view reason) const {
    throw Engine::TemplateError(_file.string() + ": " + _prefix + std::string(key) + ": " + std::string(reason));
}

const json& TemplateReader::At(std::string_view key) const {
    const auto it = _object.find(key);
    if (it == _object.end()) {
        Fail(key, "missing");
    }
    return *it;
}

TemplateReader TemplateReader::Child(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_object()) {
        Fail(key, "not an object");
    }
    return TemplateReader(v, _file, _prefix + std::string(key) + ".");
}

float TemplateReader::Number(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_number()) {
        Fail(key, "not a number");
    }
    return v.get<float>();
}

glm::vec2 TemplateReader::Pair(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        Fail(key, "not a pair of numbers");
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

glm::vec3 TemplateReader::Triple(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        Fail(key, "not three numbers");
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

glm::vec3 TemplateReader::Triple(std::string_view key, glm::vec3 fallback) const {
    return _object.contains(key) ? Triple(key) : fallback;
}

Engine::Color TemplateReader::Color(std::string_view key) const {
    const json& v = At(key);
    Engine::Color c;
    if (!v.is_string() || !Configs::ConfigLoader::ParseHexColor(v.get<std::string>(), c)) {
        Fail(key, "not a colour \"#RRGGBB[AA]\"");
    }
    return c;
}

std::string TemplateReader::Text(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_string()) {
        Fail(key, "not a string");
    }
    return v.get<std::string>();
}

}  // namespace Tools
