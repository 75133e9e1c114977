/*
 * Turns the fields of one JSON object into checked C++ values and stops at the first bad one by
 * throwing. A typed read fetches the raw value through At, checks its type, then its range, and
 * only then converts it; the narrower readers build on the wider ones, as Positive does on Number.
 * Failures found here go through Fail, which puts the file and the field's full name in the
 * message. The JSON is held by reference, so the document must outlive the reader and its
 * children.
 */
#include "foundation/TemplateReader.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "engine/platform/Application.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/TemplateLibrary.h"
#include "foundation/AssetPath.h"
#include "foundation/ConfigLoader.h"

namespace Tools {

using nlohmann::json;

namespace {

// A JSON number that a float holds: past FLT_MAX a speed or a size would turn into infinity unseen.
bool IsFloat(const json& v) {
    // The type test comes first because get<double> throws nlohmann's own exception on a
    // non-number. The comparison is made in double, before narrowing: 1e39 fits a double but is
    // refused here.
    return v.is_number() && std::fabs(v.get<double>()) <= FLT_MAX;
}

}  // namespace

TemplateReader::TemplateReader(const json& object, std::filesystem::path file, std::string prefix)
    : _object(object), _file(std::move(file)), _prefix(std::move(prefix)) {}

// With prefix "child.", key "speed" and reason "missing" the text ends in "child.speed: missing".
// It never returns, so callers need no return after it.
void TemplateReader::Fail(std::string_view key, std::string_view reason) const {
    throw Engine::TemplateError(_file.string() + ": " + _prefix + std::string(key) + ": " + std::string(reason));
}

// Returns a reference into the document, not a copy. If the JSON is not an object, find gives
// end(), so the field is reported as missing.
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
    // Prefixes add up: "b" read from a reader with prefix "a." gets "a.b.". File and prefix are
    // copied, so the child depends on the JSON but not on this reader.
    return TemplateReader(v, _file, _prefix + std::string(key) + ".");
}

float TemplateReader::Number(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_number()) {
        Fail(key, "not a number");
    }
    if (!IsFloat(v)) {
        Fail(key, "out of range");
    }
    return v.get<float>();
}

float TemplateReader::Positive(std::string_view key) const {
    const float v = Number(key);
    // Tests the value after narrowing, so 1e-50, which becomes 0 as a float, is refused too.
    if (!(v > 0.0f)) {
        Fail(key, "must be above 0");
    }
    return v;
}

float TemplateReader::NonNegative(std::string_view key) const {
    const float v = Number(key);
    if (v < 0.0f) {
        Fail(key, "must not be negative");
    }
    return v;
}

float TemplateReader::Unit(std::string_view key) const {
    const float v = Number(key);
    if (v < 0.0f || v > 1.0f) {
        Fail(key, "must be in 0..1");
    }
    return v;
}

glm::vec2 TemplateReader::Pair(std::string_view key) const {
    const json& v = At(key);
    // The order matters: an object with two members also has size 2, and indexing a const array
    // past its end is undefined, so type and length are settled before the elements are read.
    if (!v.is_array() || v.size() != 2 || !IsFloat(v[0]) || !IsFloat(v[1])) {
        Fail(key, "not a pair of numbers");
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

glm::vec2 TemplateReader::Pair(std::string_view key, glm::vec2 fallback) const {
    // Only an absent field takes the fallback; one that is present but malformed, null included,
    // still throws.
    return Has(key) ? Pair(key) : fallback;
}

glm::vec2 TemplateReader::Size(std::string_view key) const {
    const glm::vec2 v = Pair(key);
    if (v.x < 0.0f || v.y < 0.0f) {
        Fail(key, "must not be negative");
    }
    return v;
}

glm::vec3 TemplateReader::Triple(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_array() || v.size() != 3 || !IsFloat(v[0]) || !IsFloat(v[1]) || !IsFloat(v[2])) {
        Fail(key, "not three numbers");
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

glm::vec3 TemplateReader::Triple(std::string_view key, glm::vec3 fallback) const {
    return _object.contains(key) ? Triple(key) : fallback;
}

int TemplateReader::Int(std::string_view key, int min, int max) const {
    const float v = Number(key);
    // Both bounds are allowed. 3.0 passes as 3, while 2.5 fails because its floor is 2.
    if (v != std::floor(v) || v < static_cast<float>(min) || v > static_cast<float>(max)) {
        Fail(key, "not a whole number in " + std::to_string(min) + ".." + std::to_string(max));
    }
    return static_cast<int>(v);
}

int TemplateReader::Int(std::string_view key) const {
    const float v = Number(key);
    // Floats hold whole numbers exactly up to 16,777,216, so within a million the cast to int is
    // exact and cannot overflow.
    if (v != std::floor(v) || std::abs(v) > 1.0e6f) {
        Fail(key, "not a whole number");
    }
    return static_cast<int>(v);
}

bool TemplateReader::Bool(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_boolean()) {
        Fail(key, "not true or false");
    }
    return v.get<bool>();
}

bool TemplateReader::Bool(std::string_view key, bool fallback) const {
    return Has(key) ? Bool(key) : fallback;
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

std::unique_ptr<Engine::Texture2D> TemplateReader::Texture(std::string_view key) const {
    const std::string name = Text(key);
    const AssetFile file = ResolveAssetPath(Engine::Application::assetsPath(), name + ".png");
    if (file.Refused()) {
        Fail(key, "\"" + name + "\" " + file.refusal);
    }
    std::unique_ptr<Engine::Texture2D> texture;
    // Rethrown as a template error so that the message names the field as well as the loader's
    // reason.
    try {
        texture = Engine::Texture2D::FromFile(file.path);
    } catch (const Engine::GraphicsError& e) {
        Fail(key, e.what());
    }
    texture->SetName(name);
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    return texture;
}

std::string TemplateReader::Name(std::string_view key) const {
    std::string text = Text(key);
    if (text.empty()) {
        Fail(key, "must not be empty");
    }
    return text;
}

std::vector<std::string> TemplateReader::Names(std::string_view key) const {
    const json& v = At(key);
    if (!v.is_array()) {
        Fail(key, "not a list of names");
    }
    // An empty list is accepted and gives an empty vector, unlike in Colors.
    std::vector<std::string> names;
    for (const json& item : v) {
        if (!item.is_string()) {
            Fail(key, "not a list of names");
        }
        names.push_back(item.get<std::string>());
    }
    return names;
}

std::vector<Engine::Color> TemplateReader::Colors(std::string_view key) const {
    const json& v = At(key);
    std::vector<Engine::Color> colors;
    if (v.is_array()) {
        for (const json& item : v) {
            Engine::Color c;
            if (!item.is_string() || !Configs::ConfigLoader::ParseHexColor(item.get<std::string>(), c)) {
                break;
            }
            colors.push_back(c);
        }
    }
    // One test covers every failure: a non-array or an empty list leaves no colours, and a bad
    // second item out of three stops the loop with 1 colour against a size of 3.
    if (colors.empty() || colors.size() != v.size()) {
        Fail(key, "not a list of colours \"#RRGGBB[AA]\"");
    }
    return colors;
}

Engine::AnimationCurve TemplateReader::Curve(std::string_view key) const {
    const json& v = At(key);
    try {
        return Engine::AnimationCurve::FromJson(v);
    } catch (const std::invalid_argument& e) {
        Fail(key, e.what());
    }
}

Engine::HorizontalAlignment TemplateReader::Align(std::string_view key) const {
    // An absent field takes the same path as an explicit "center"; other unknown text is refused
    // by the last test.
    const std::string v = Has(key) ? Text(key) : "center";
    if (v == "left") {
        return Engine::HorizontalAlignment::Left;
    }
    if (v == "right") {
        return Engine::HorizontalAlignment::Right;
    }
    if (v != "center") {
        Fail(key, "not \"left\", \"center\" or \"right\"");
    }
    return Engine::HorizontalAlignment::Center;
}

}  // namespace Tools
