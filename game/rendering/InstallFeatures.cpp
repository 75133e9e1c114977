/*
 * Builds renderer features from a JSON file and adds them to a render pipeline. InstallFeatures
 * parses the file, walks its "features" array and picks a builder by each entry's "type"; the two
 * builders with settings go through ReadMaterial, which sets shader properties through
 * SetProperty. A Reader is passed down through all of them with the growing field path, so an
 * error or warning can point at the exact place in the file. Wrong values end in a ConfigError,
 * while unknown keys only cause a warning.
 */
#include "game/rendering/InstallFeatures.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderError.h"
#include "foundation/ConfigLoader.h"
#include "game/rendering/AntiAliasingFeature.h"
#include "game/rendering/BlitMaterialFeature.h"
#include "game/rendering/NormalsDepthFeature.h"

namespace Outlines {

namespace {

using nlohmann::json;

// Fails and warns with "<file>: field "<field>": <reason>", as the game's other configuration files do.
class Reader {
public:
    explicit Reader(std::string source) : _source(std::move(source)) {}

    // Being [[noreturn]], it lets callers use a value right after its check without a fallback
    // branch. An empty field stands for the document root and leaves the field part out of the
    // message.
    [[noreturn]] void Fail(const std::string& field, const std::string& reason) const {
        std::string line = _source;
        if (!field.empty()) {
            line += ": field \"" + field + "\"";
        }
        throw Configs::ConfigError(line + ": " + reason);
    }
    void Warn(const std::string& field, const std::string& message) const {
        Engine::Log::Warning(_source + ": field \"" + field + "\": " + message);
    }

    // Returns the reference it was given, not a copy, so the parsed document must outlive the
    // result.
    const json& Object(const json& value, const std::string& field) const {
        if (!value.is_object()) {
            Fail(field, "expected an object, got " + Describe(value));
        }
        return value;
    }
    std::string String(const json& value, const std::string& field) const {
        if (!value.is_string()) {
            Fail(field, "expected a string, got " + Describe(value));
        }
        return value.get<std::string>();
    }
    int Int(const json& value, const std::string& field) const {
        // The parser stores non-negative integers as unsigned and negative ones as signed, so each
        // kind is compared in its own type. Unsigned has to come first: 18446744073709551615 read
        // as int64_t would become -1 and pass. A value such as 2.0 is stored as floating point and
        // is refused even though it is whole.
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()}
                              : value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    value.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            Fail(field, "expected an integer, got " + Describe(value));
        }
        return value.get<int>();
    }
    float Number(const json& value, const std::string& field) const {
        if (!value.is_number()) {
            Fail(field, "expected a number, got " + Describe(value));
        }
        const double number = value.get<double>();
        // The range is checked as a double, before narrowing: 1e39 fits a double but exceeds the
        // largest float, about 3.4e38. Writing the test as a negated <= also refuses NaN, for
        // which every ordered comparison is false.
        if (!(std::abs(number) <= std::numeric_limits<float>::max())) {
            Fail(field, "the number " + Describe(value) + " is out of range for a float");
        }
        return static_cast<float>(number);
    }
    // Warns about the keys of `object` outside `known`.
    void WarnUnknown(const json& object, const std::string& field,
                     std::initializer_list<const char*> known) const {
        std::set<std::string> names(known.begin(), known.end());
        for (const auto& [key, value] : object.items()) {
            if (!names.contains(key)) {
                Warn(Join(field, key), "unknown field, ignored");
            }
        }
    }

    // Extends a field path by one key: "features[0]" and "settings" give "features[0].settings".
    // At the root the path is empty and the key stands alone, without a leading dot.
    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }
    // Scalars are shown by value, but arrays only by length and objects only by kind, so a large
    // wrong value cannot flood the message. An array of two elements reads "an array of 2".
    static std::string Describe(const json& value) {
        if (value.is_string() || value.is_number() || value.is_boolean() || value.is_null()) {
            return Engine::JsonFile::Preview(value);
        }
        return value.is_array() ? "an array of " + std::to_string(value.size()) : "an object";
    }

private:
    std::string _source;
};

// The JSON type alone decides how the property is set: a number as a float, a string as a colour
// vector, an array of 3 or 4 numbers as a vector. Anything else, including booleans, null and
// objects, reaches the Fail at the end.
void SetProperty(const Reader& r, Engine::Material& material, const std::string& name, const json& value,
                 const std::string& field) {
    if (value.is_number()) {
        material.SetFloat(name, r.Number(value, field));
        return;
    }
    // The fourth component starts at 1 for arrays of three: [0.5, 0.25, 0] is set as (0.5, 0.25,
    // 0, 1), while a fourth element replaces the 1.
    glm::vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
    if (value.is_string()) {
        Engine::Color color;
        if (!Configs::ConfigLoader::ParseHexColor(value.get<std::string>(), color)) {
            r.Fail(field, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Reader::Describe(value));
        }
        material.SetVector(name, color.ToVec4());
        return;
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        for (size_t i = 0; i < value.size(); ++i) {
            v[static_cast<int>(i)] = r.Number(value[i], field + "[" + std::to_string(i) + "]");
        }
        material.SetVector(name, v);
        return;
    }
    r.Fail(field,
           "expected a number, a colour or an array of 3 or 4 numbers, got " + Reader::Describe(value));
}

// Makes a material from an object with a required "shader" name and optional "properties". The
// caller owns the result.
std::unique_ptr<Engine::Material> ReadMaterial(const Reader& r, const json& value, const std::string& field) {
    r.Object(value, field);
    r.WarnUnknown(value, field, {"shader", "properties"});
    // The key must be known to exist before value["shader"] below, because operator[] on a const
    // json object does not insert a missing key and must not be used for one.
    if (!value.contains("shader")) {
        r.Fail(Reader::Join(field, "shader"), "missing");
    }
    const std::string shaderField = Reader::Join(field, "shader");
    std::string shaderName = r.String(value["shader"], shaderField);
    Engine::Shader* shader = nullptr;
    // A ShaderError is turned into a ConfigError here, so a shader that cannot be used is reported
    // against its field like any other bad value. The pointer is declared outside the try so that
    // the material can be made after it.
    try {
        shader = &Engine::Shader::Find(shaderName);
    } catch (const Engine::ShaderError& e) {
        r.Fail(shaderField, "shader \"" + shaderName + "\" cannot be used: " + e.what());
    }
    auto material = std::make_unique<Engine::Material>(*shader);
    if (value.contains("properties")) {
        const std::string propsField = Reader::Join(field, "properties");
        const json& props = r.Object(value["properties"], propsField);
        for (const auto& [name, v] : props.items()) {
            SetProperty(r, *material, name, v, Reader::Join(propsField, name));
        }
    }
    return material;
}

// Without "settings" the feature keeps the defaults of its Settings struct; with it, each key that
// is absent keeps its own default.
std::unique_ptr<Engine::RendererFeature> ReadBlitFeature(const Reader& r, const json& entry, std::string name,
                                                         const std::string& field) {
    auto feature = std::make_unique<BlitMaterialFeature>(std::move(name));
    if (!entry.contains("settings")) {
        return feature;
    }
    const std::string settingsField = Reader::Join(field, "settings");
    const json& s = r.Object(entry["settings"], settingsField);
    r.WarnUnknown(s, settingsField, {"material", "materialPassIndex", "renderEvent"});
    BlitMaterialFeature::Settings& settings = feature->settings;
    // The material is read before the pass index because the index is checked against the
    // material's pass count. An explicit null counts the same as leaving the key out.
    if (s.contains("material") && !s["material"].is_null()) {
        feature->AdoptMaterial(ReadMaterial(r, s["material"], Reader::Join(settingsField, "material")));
    }
    if (s.contains("materialPassIndex")) {
        const std::string f = Reader::Join(settingsField, "materialPassIndex");
        settings.materialPassIndex = r.Int(s["materialPassIndex"], f);
        int passes = settings.material != nullptr ? settings.material->passCount() : 0;
        // With a material of 2 passes, -1, 0 and 1 are accepted and 2 fails. With no material
        // there is no upper bound to compare with, so only values below -1 fail.
        if (settings.materialPassIndex < -1 ||
            (settings.material != nullptr && settings.materialPassIndex >= passes)) {
            r.Fail(f, "expected -1 (every pass) or a pass of the material's " + std::to_string(passes) +
                          ", got " + std::to_string(settings.materialPassIndex));
        }
    }
    if (s.contains("renderEvent")) {
        const std::string f = Reader::Join(settingsField, "renderEvent");
        std::string eventName = r.String(s["renderEvent"], f);
        // The parsed event is written straight into the settings.
        if (!Engine::TryParseRenderPassEvent(eventName, settings.renderEvent)) {
            r.Fail(f, "unknown event \"" + eventName +
                          "\" (expected a RenderPassEvent name such as "
                          "AfterRenderingOpaques)");
        }
    }
    return feature;
}

// Follows the same order as ReadBlitFeature, material first and pass index second, but has no
// render event to read.
std::unique_ptr<Engine::RendererFeature> ReadAntiAliasingFeature(const Reader& r, const json& entry,
                                                                 std::string name, const std::string& field) {
    auto feature = std::make_unique<AntiAliasingFeature>(std::move(name));
    if (!entry.contains("settings")) {
        return feature;
    }
    const std::string settingsField = Reader::Join(field, "settings");
    const json& s = r.Object(entry["settings"], settingsField);
    r.WarnUnknown(s, settingsField, {"material", "materialPassIndex"});
    if (s.contains("material") && !s["material"].is_null()) {
        feature->AdoptMaterial(ReadMaterial(r, s["material"], Reader::Join(settingsField, "material")));
    }
    if (s.contains("materialPassIndex")) {
        const std::string f = Reader::Join(settingsField, "materialPassIndex");
        // A reference into the feature's settings, so the value is stored before it is checked.
        // When the check fails, the exception destroys the feature along with it.
        int& index = feature->settings.materialPassIndex;
        index = r.Int(s["materialPassIndex"], f);
        const Engine::Material* material = feature->settings.material;
        int passes = material != nullptr ? material->passCount() : 0;
        if (index < -1 || (material != nullptr && index >= passes)) {
            r.Fail(f, "expected -1 (every pass) or a pass of the material's " + std::to_string(passes) +
                          ", got " + std::to_string(index));
        }
    }
    return feature;
}

// Rethrows a file or parse error as ConfigError, so callers handle one exception type for both
// unreadable and invalid files.
json ReadJson(const std::filesystem::path& path) {
    try {
        return Engine::JsonFile::Read(path);
    } catch (const Engine::JsonFileError& e) {
        throw Configs::ConfigError(e.what());
    }
}

}  // namespace

void InstallFeatures(Engine::RenderPipeline& pipeline, const std::filesystem::path& path) {
    Reader r(path.string());
    // Owns the whole parsed tree; the list and entry references below point into it, so it has to
    // live until the loop is done.
    json root = ReadJson(path);
    r.Object(root, "");
    r.WarnUnknown(root, "", {"features"});
    if (!root.contains("features")) {
        r.Fail("features", "missing");
    }
    const json& list = root["features"];
    if (!list.is_array()) {
        r.Fail("features", "expected an array, got " + Reader::Describe(list));
    }

    // Everything is read before anything is added, so bad data leaves the pipeline as it was.
    std::vector<std::unique_ptr<Engine::RendererFeature>> features;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string field = "features[" + std::to_string(i) + "]";
        const json& entry = r.Object(list[i], field);
        r.WarnUnknown(entry, field, {"type", "name", "active", "settings"});
        if (!entry.contains("type")) {
            r.Fail(Reader::Join(field, "type"), "missing");
        }
        std::string type = r.String(entry["type"], Reader::Join(field, "type"));
        // The name is optional and falls back to the type. Nothing here requires names to differ,
        // so two unnamed entries of one type share a name.
        std::string name =
            entry.contains("name") ? r.String(entry["name"], Reader::Join(field, "name")) : type;
        std::unique_ptr<Engine::RendererFeature> feature;
        if (type == "NormalsDepthFeature") {
            if (entry.contains("settings")) {
                r.Warn(Reader::Join(field, "settings"), "NormalsDepthFeature has no settings; ignored");
            }
            feature = std::make_unique<NormalsDepthFeature>();
            // This feature is constructed without a name, unlike the other two, so the configured
            // one is set afterwards.
            feature->SetName(name);
        } else if (type == "BlitMaterialFeature") {
            feature = ReadBlitFeature(r, entry, name, field);
        } else if (type == "AntiAliasingFeature") {
            feature = ReadAntiAliasingFeature(r, entry, name, field);
        } else {
            r.Fail(Reader::Join(field, "type"),
                   "unknown feature type \"" + type +
                       "\" (expected NormalsDepthFeature, BlitMaterialFeature or AntiAliasingFeature)");
        }
        // Without the key SetActive is not called and the feature keeps its initial state. Only a
        // real boolean is accepted, not 0, 1 or "true".
        if (entry.contains("active")) {
            const json& active = entry["active"];
            if (!active.is_boolean()) {
                r.Fail(Reader::Join(field, "active"),
                       "expected true or false, got " + Reader::Describe(active));
            }
            feature->SetActive(active.get<bool>());
        }
        features.push_back(std::move(feature));
    }
    // Ownership passes to the pipeline one feature at a time, in the order of the file's array.
    for (auto& feature : features) {
        pipeline.AddFeature(std::move(feature));
    }
}

}  // namespace Outlines
