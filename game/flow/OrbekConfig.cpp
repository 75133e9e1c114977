/*
 * Builds the publisher settings from one or two JSON files and the environment. Load hands the
 * files to a Reader in order of rising priority, and the Reader fills the config field by field,
 * throwing ConfigError on a bad value. A setting found nowhere keeps its default. Since the Reader
 * notes which fields it was asked for, the warning about unknown ones has to come after the last
 * read. The Android app key then decides whether the config is analytics only.
 */
#include "game/flow/OrbekConfig.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "foundation/ConfigLoader.h"

namespace CoreMechanic {

namespace {

using Engine::Publisher::InterstitialMode;

// An empty field drops the middle part. Otherwise the line reads like: settings.json: field
// "purchases": expected true or false, got a string.
std::string Message(std::string_view source, std::string_view field, std::string_view reason) {
    std::string line(source);
    if (!field.empty()) {
        line += ": field \"" + std::string(field) + "\"";
    }
    line += ": " + std::string(reason);
    return line;
}

[[noreturn]] void Fail(std::string_view source, std::string_view field, std::string_view reason) {
    throw Configs::ConfigError(Message(source, field, reason));
}

// What a value is, without its content (a wrongly typed secret must not reach a message either).
const char* Kind(const nlohmann::json& value) {
    // The library keeps signed, unsigned and floating numbers as separate types; all three land in
    // the default branch.
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

nlohmann::json ReadObject(const std::filesystem::path& path) {
    const std::string source = path.string();
    nlohmann::json root;
    try {
        // Its messages give the position and never the text there, which could be a key.
        root = Engine::JsonFile::Read(path);
    } catch (const Engine::JsonFileError& e) {
        // Rethrown as ConfigError, so that a caller of Load has one type to catch for a bad file
        // and a bad value alike.
        throw Configs::ConfigError(e.what());
    }
    if (!root.is_object()) {
        Fail(source, {}, std::string("expected a JSON object at the top level, got ") + Kind(root));
    }
    return root;
}

// A variable that is set but empty gives an empty string rather than nullopt, so it still
// overrides the files.
std::optional<std::string> ProcessEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Reads each setting from the files in order, then the environment; the last one that has it wins.
class Reader {
public:
    Reader(std::vector<std::pair<std::string, nlohmann::json>> files, OrbekConfig::Environment environment)
        : _files(std::move(files)), _environment(std::move(environment)) {}

    // A source without the field leaves out alone, which is how the default survives. An empty
    // variable clears a text that the files gave; for the Android app key that makes the setting
    // count as missing.
    void Text(std::string_view field, std::string& out) {
        for (auto& [source, root] : _files) {
            if (const nlohmann::json* value = Take(root, field)) {
                // A wrong type fails here even when a later file or the variable would have
                // replaced the value.
                if (!value->is_string()) {
                    Fail(source, field, std::string("expected a string, got ") + Kind(*value));
                }
                out = value->get<std::string>();
            }
        }
        if (auto value = _environment(OrbekConfig::VariableFor(field))) {
            out = *value;
        }
    }

    void Switch(std::string_view field, bool& out) {
        for (auto& [source, root] : _files) {
            if (const nlohmann::json* value = Take(root, field)) {
                if (!value->is_boolean()) {
                    Fail(source, field, std::string("expected true or false, got ") + Kind(*value));
                }
                out = value->get<bool>();
            }
        }
        const std::string variable = OrbekConfig::VariableFor(field);
        if (auto value = _environment(variable)) {
            // The match is exact: TRUE, yes or an empty value is an error and does not count as
            // false.
            if (*value == "true" || *value == "1") {
                out = true;
            } else if (*value == "false" || *value == "0") {
                out = false;
            } else {
                Fail("environment", variable, "expected true, false, 1 or 0");
            }
        }
    }

    void Seconds(std::string_view field, double& out) {
        for (auto& [source, root] : _files) {
            if (const nlohmann::json* value = Take(root, field)) {
                if (!value->is_number()) {
                    Fail(source, field, std::string("expected a number, got ") + Kind(*value));
                }
                out = Checked(source, field, value->get<double>());
            }
        }
        const std::string variable = OrbekConfig::VariableFor(field);
        if (auto value = _environment(variable)) {
            // A variable is text, so it is parsed first and then passes the same range check as a
            // number from a file.
            const std::optional<double> parsed = Engine::NumberText::ParseDouble(*value);
            if (!parsed) {
                Fail("environment", variable, "expected a number");
            }
            out = Checked("environment", variable, *parsed);
        }
    }

    void Mode(std::string_view field, InterstitialMode& out) {
        for (auto& [source, root] : _files) {
            if (const nlohmann::json* value = Take(root, field)) {
                if (!value->is_string()) {
                    Fail(source, field, std::string("expected \"none\" or \"placeholder\", got ") + Kind(*value));
                }
                out = CheckedMode(source, field, value->get<std::string>());
            }
        }
        const std::string variable = OrbekConfig::VariableFor(field);
        if (auto value = _environment(variable)) {
            out = CheckedMode("environment", variable, *value);
        }
    }

    // One warning per field of a file that no setting reads (a misspelt key would otherwise go unseen).
    void WarnUnknownFields() const {
        for (const auto& [source, root] : _files) {
            for (const auto& [key, value] : root.items()) {
                if (!_read.contains(key)) {
                    Engine::Log::Warning(Message(source, key, "unknown field, ignored"));
                }
            }
        }
    }

private:
    // The field is noted before the lookup, so a known setting counts as read even where it is
    // absent. The pointer leads into root and holds only while _files stays unchanged.
    const nlohmann::json* Take(const nlohmann::json& root, std::string_view field) {
        _read.emplace(field);
        const auto it = root.find(std::string(field));
        return it == root.end() ? nullptr : &*it;
    }

    static double Checked(std::string_view source, std::string_view field, double seconds) {
        // The comparison alone would let NaN and infinity through, since NaN < 0.0 is false. Zero
        // is accepted, -0.5 is not.
        if (!std::isfinite(seconds) || seconds < 0.0) {
            Fail(source, field, "expected a number of seconds, at least 0");
        }
        return seconds;
    }

    static InterstitialMode CheckedMode(std::string_view source, std::string_view field, const std::string& text) {
        const auto mode = Engine::Publisher::ParseInterstitialMode(text);
        if (!mode) {
            Fail(source, field, "expected \"none\" or \"placeholder\"");
        }
        return *mode;
    }

    std::vector<std::pair<std::string, nlohmann::json>> _files;
    OrbekConfig::Environment _environment;
    std::set<std::string, std::less<>> _read;
};

}  // namespace

// Puts an underscore before each capital except a leading one, then raises the letters:
// iosBundleId becomes PD_PUBLISHER_IOS_BUNDLE_ID. Adjacent capitals are split too, so a field
// called appURL would end in APP_U_R_L.
std::string OrbekConfig::VariableFor(std::string_view field) {
    std::string name = "PD_PUBLISHER_";
    for (size_t i = 0; i < field.size(); ++i) {
        // isupper and toupper are undefined for negative values other than EOF, which a plain char
        // may hold outside ASCII.
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (std::isupper(c) && i > 0) {
            name += '_';
        }
        name += static_cast<char>(std::toupper(c));
    }
    return name;
}

OrbekConfig OrbekConfig::Load(const std::filesystem::path& file, const std::filesystem::path& overlay,
                              Environment environment) {
    std::vector<std::pair<std::string, nlohmann::json>> files;
    files.emplace_back(file.string(), ReadObject(file));
    std::error_code error;
    // This overload reports through error and does not throw, so an overlay whose existence cannot
    // be determined is treated as absent.
    if (!overlay.empty() && std::filesystem::exists(overlay, error)) {
        files.emplace_back(overlay.string(), ReadObject(overlay));
    }
    // The Reader calls its environment unchecked, and calling an empty std::function throws, so an
    // omitted one is replaced here.
    Reader reader(std::move(files), environment ? std::move(environment) : Environment(ProcessEnvironment));

    OrbekConfig config;
    config._source = file.string();
    // Pointers let both passes write straight into config; a copied Identity would lose what was
    // read.
    for (auto [identity, prefix] : {std::pair{&config._android, "android"}, std::pair{&config._ios, "ios"}}) {
        const std::string p(prefix);
        reader.Text(p + "AppName", identity->appName);
        reader.Text(p + "BundleId", identity->bundleId);
        reader.Text(p + "AppKey", identity->appKey);
        reader.Text(p + "AppSecret", identity->appSecret);
    }
    reader.Switch("notifications", config._notifications);
    reader.Switch("purchases", config._purchases);
    reader.Text("promotionKey", config._promotionKey);
    reader.Mode("interstitials", config._interstitials);
    reader.Seconds("initializationSeconds", config._initializationSeconds);
    reader.WarnUnknownFields();
    return config;
}

std::vector<std::string> OrbekConfig::MissingSettings() const {
    std::vector<std::string> missing;
    // The one setting the SDK's start takes; the rest of the identity is held for the build, not used here.
    if (_android.appKey.empty()) {
        missing.emplace_back("androidAppKey");
    }
    return missing;
}

std::string OrbekConfig::MissingSettingsMessage() const {
    const std::vector<std::string> missing = MissingSettings();
    if (missing.empty()) {
        return {};
    }
    // _source is empty for a configuration built in code, so the usual file name stands in.
    std::string line = "publisher: " + (_source.empty() ? std::string(FileName) : _source) + ": ";
    for (size_t i = 0; i < missing.size(); ++i) {
        line += (i == 0 ? "" : ", ") + std::string("required setting \"") + missing[i] + "\" is missing (or set " +
                VariableFor(missing[i]) + ")";
    }
    line += "; the game runs with local analytics only, no adverts";
    return line;
}

Engine::Publisher::StartConfig OrbekConfig::StartConfig() const {
    Engine::Publisher::StartConfig start;
    start.appKey = _android.appKey;
    return start;
}

Engine::Publisher::InterstitialMode OrbekConfig::Interstitials() const {
    // Decided at each call, so a key set later through Android() brings the configured mode back.
    return AnalyticsOnly() ? InterstitialMode::None : _interstitials;
}

}  // namespace CoreMechanic
