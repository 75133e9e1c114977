/*
 * Screenshot sizes come from JSON and leave as checked ScreenShotSize values, or not at all.
 * LoadScreenShotSizes reads the bytes and hands them to ParseScreenShotSizes, which parses them
 * and lets SizesReader walk the tree. The reader stops at the first bad value by throwing
 * ConfigError with the path of the field, so a caller never gets a partial list; unknown fields
 * are only logged. The platform table serves both directions of the name lookup and the error
 * text.
 */
#include "tools/screenshots/ScreenShotSize.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "foundation/ConfigLoader.h"

namespace Corvane::ScreenshotMaker {

namespace {

using nlohmann::json;

// The spelling used in the size files, matched exactly. A platform without a row here cannot be
// named in a file, and PlatformName shows it as "?".
constexpr std::array<std::pair<Engine::RuntimePlatform, std::string_view>, 4> PlatformNames{{
    {Engine::RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {Engine::RuntimePlatform::WebGLPlayer, "WebGLPlayer"},
    {Engine::RuntimePlatform::Headless, "Headless"},
    {Engine::RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
}};

// Reads one size list, failing with "<source>: field "<field>": <reason>" as the other configs do.
class SizesReader {
public:
    explicit SizesReader(std::string source) : _source(std::move(source)) {}

    // An empty list is valid and gives no sizes. Labels count from 0, so the third entry is
    // reported as ScreenShotSizes[2].
    std::vector<ScreenShotSize> Read(const json& root) const {
        if (!root.is_object()) {
            Fail("", "expected an object with a \"ScreenShotSizes\" list");
        }
        for (const auto& [key, value] : root.items()) {
            if (key != "ScreenShotSizes") {
                Engine::Log::Warning(_source + ": field \"" + key + "\": unknown field, ignored");
            }
        }
        const auto list = root.find("ScreenShotSizes");
        if (list == root.end()) {
            Fail("ScreenShotSizes", "missing");
        }
        if (!list->is_array()) {
            Fail("ScreenShotSizes", "expected a list of sizes");
        }
        std::vector<ScreenShotSize> sizes;
        for (size_t i = 0; i < list->size(); ++i) {
            sizes.push_back(Entry((*list)[i], "ScreenShotSizes[" + std::to_string(i) + "]"));
        }
        return sizes;
    }

private:
    // An empty field leaves out the field part, for errors about the document as a whole. A
    // missing size in the third entry of sizes.json reads: sizes.json: field
    // "ScreenShotSizes[2].Size": missing. Being noreturn, it lets the callers use the value after
    // a check without another branch.
    [[noreturn]] void Fail(const std::string& field, const std::string& reason) const {
        std::string line = _source;
        if (!field.empty()) {
            line += ": field \"" + field + "\"";
        }
        throw Configs::ConfigError(line + ": " + reason);
    }

    // Only Name and Size must be present. Enable falls back to true and UseSafeArea to false; the
    // safe area rectangle and the platform list keep the defaults of ScreenShotSize.
    ScreenShotSize Entry(const json& entry, const std::string& label) const {
        if (!entry.is_object()) {
            Fail(label, "expected an object");
        }
        // A field read below also has to be listed here, or each file that uses it gets an
        // "unknown field" warning although the value is applied.
        static constexpr std::array<std::string_view, 6> Known{
            "Name", "Enable", "Size", "UseSafeArea", "SafeAreaKoefficient", "EnabledPlatforms"};
        for (const auto& [key, value] : entry.items()) {
            if (std::find(Known.begin(), Known.end(), key) == Known.end()) {
                Engine::Log::Warning(_source + ": field \"" + label + "." + key +
                                     "\": unknown field, ignored");
            }
        }
        ScreenShotSize size;
        size.Name = Name(Required(entry, label, "Name"), label + ".Name");
        size.Enable = Bool(entry, label, "Enable", true);
        size.Size = Pixels(Required(entry, label, "Size"), label + ".Size");
        size.UseSafeArea = Bool(entry, label, "UseSafeArea", false);
        // Checked whenever it is present, even if UseSafeArea is false, so a bad rectangle fails
        // at load and not on the day the area is switched on.
        if (const auto it = entry.find("SafeAreaKoefficient"); it != entry.end()) {
            size.SafeAreaKoefficient = Fractions(*it, label + ".SafeAreaKoefficient");
        }
        if (const auto it = entry.find("EnabledPlatforms"); it != entry.end()) {
            size.EnabledPlatforms = Platforms(*it, label + ".EnabledPlatforms");
        }
        return size;
    }

    // The result points into the parsed document and is valid only as long as that lives, which
    // here is the duration of Read.
    const json& Required(const json& entry, const std::string& label, const char* field) const {
        const auto it = entry.find(field);
        if (it == entry.end()) {
            Fail(label + "." + field, "missing");
        }
        return *it;
    }

    // The fallback covers an absent field only. A null, a 0 or the string "true" is an error, so a
    // mistyped switch does not quietly turn into the default.
    bool Bool(const json& entry, const std::string& label, const char* field, bool fallback) const {
        const auto it = entry.find(field);
        if (it == entry.end()) {
            return fallback;
        }
        if (!it->is_boolean()) {
            Fail(label + "." + field, "expected true or false, got " + Engine::JsonFile::Preview(*it));
        }
        return it->get<bool>();
    }

    // The name starts the file name: one plain file name part.
    std::string Name(const json& value, const std::string& field) const {
        if (!value.is_string()) {
            Fail(field, "expected a string, got " + Engine::JsonFile::Preview(value));
        }
        std::string name = value.get<std::string>();
        if (name.empty()) {
            Fail(field, "must not be empty");
        }
        // FileNameFor puts the name right after the folder and a slash, so a separator inside it
        // would point into another folder. Dots within a longer name are fine: "Phone.6" passes.
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
            Fail(field, Engine::JsonFile::Preview(value) + " is not a file name (no / or \\)");
        }
        return name;
    }

    // Integers and decimals are both accepted: 1080 and 1080.0 give the same float.
    float Number(const json& value, const std::string& field) const {
        if (!value.is_number()) {
            Fail(field, "expected a number, got " + Engine::JsonFile::Preview(value));
        }
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            Fail(field, "expected a finite number");
        }
        return static_cast<float>(number);
    }

    glm::vec2 Pixels(const json& value, const std::string& field) const {
        if (!value.is_array() || value.size() != 2) {
            Fail(field, "expected [width, height], got " + Engine::JsonFile::Preview(value));
        }
        glm::vec2 size;
        for (int i = 0; i < 2; ++i) {
            const float side = Number(value[static_cast<size_t>(i)], field);
            // 1242.5 fails because its floor is 1242, and 0 fails the lower bound. Sizes from a
            // file are therefore whole already when ShowEntry rounds them.
            if (side != std::floor(side) || side < 1.0f || side > static_cast<float>(MaxScreenShotSide)) {
                Fail(field, "sides are whole pixels from 1 to " + std::to_string(MaxScreenShotSide) +
                                ", got " + Engine::JsonFile::Preview(value));
            }
            size[i] = side;
        }
        return size;
    }

    Engine::Rect Fractions(const json& value, const std::string& field) const {
        if (!value.is_array() || value.size() != 4) {
            Fail(field, "expected [x, y, width, height], got " + Engine::JsonFile::Preview(value));
        }
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            v[i] = Number(value[i], field);
        }
        const Engine::Rect rect(v[0], v[1], v[2], v[3]);
        // Fractions that add up to 1 on paper can land just above it in float, and this lets them
        // through. With y 0.05 and height 0.9 the far edge is 0.95 and passes; y 0.1 with height
        // 0.95 reaches 1.05 and fails.
        constexpr float slack = 1e-6f;
        if (rect.x < 0.0f || rect.y < 0.0f || rect.width <= 0.0f || rect.height <= 0.0f ||
            rect.xMax() > 1.0f + slack || rect.yMax() > 1.0f + slack) {
            Fail(field, "a rectangle inside [0, 0, 1, 1] with a positive size, got " +
                            Engine::JsonFile::Preview(value));
        }
        return rect;
    }

    // An empty list is accepted and means every platform to PassesEntryTest. A name given twice is
    // stored twice, which makes no difference there, since one match is enough.
    std::vector<Engine::RuntimePlatform> Platforms(const json& value, const std::string& field) const {
        if (!value.is_array()) {
            Fail(field, "expected a list of platform names, got " + Engine::JsonFile::Preview(value));
        }
        std::vector<Engine::RuntimePlatform> platforms;
        for (size_t i = 0; i < value.size(); ++i) {
            const std::string label = field + "[" + std::to_string(i) + "]";
            // An item that is not a string takes the same path as an unknown name, so both end in
            // the error that lists the valid ones.
            const auto platform =
                value[i].is_string() ? PlatformFromName(value[i].get<std::string>()) : std::nullopt;
            if (!platform) {
                std::string known;
                for (const auto& [p, name] : PlatformNames) {
                    known += (known.empty() ? "" : ", ") + std::string(name);
                }
                Fail(label, "unknown platform " + Engine::JsonFile::Preview(value[i]) + " (known: " + known + ")");
            }
            platforms.push_back(*platform);
        }
        return platforms;
    }

    std::string _source;
};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run. The "?" is for display
// only: PlatformFromName does not turn it back into a platform.
std::string_view PlatformName(Engine::RuntimePlatform platform) {
    for (const auto& [p, name] : PlatformNames) {
        if (p == platform) {
            return name;
        }
    }
    return "?";
}

// Case counts: "headless" finds nothing, "Headless" does.
std::optional<Engine::RuntimePlatform> PlatformFromName(std::string_view name) {
    for (const auto& [p, n] : PlatformNames) {
        if (n == name) {
            return p;
        }
    }
    return std::nullopt;
}

// Read errors are rethrown as ConfigError, as parse errors are below, so callers have a single
// type to catch for a missing file, broken JSON and bad values.
std::vector<ScreenShotSize> LoadScreenShotSizes(const std::filesystem::path& file) {
    std::string text;
    try {
        text = Engine::JsonFile::ReadBytes(file);
    } catch (const Engine::JsonFileError& e) {
        throw Configs::ConfigError(e.what());
    }
    return ParseScreenShotSizes(text, file.string());
}

// `source` is used only as the prefix of messages, so text that did not come from a file can be
// given any label.
std::vector<ScreenShotSize> ParseScreenShotSizes(std::string_view text, const std::string& source) {
    json root;
    try {
        root = Engine::JsonFile::Parse(text, source);
    } catch (const Engine::JsonFileError& e) {
        throw Configs::ConfigError(e.what());
    }
    return SizesReader(source).Read(root);
}

}  // namespace Corvane::ScreenshotMaker
