/*
 * Checks how config text turns into config objects: which values are accepted as they are, which
 * are pulled into range with a warning, and which stop the load with a ConfigError. Tests of a
 * single field take the valid JSON from ValidFor, change that field, dump the result to text and
 * parse it under the label from Source, so a message can be put down to the one change. A
 * LogCapture has to be alive before the parse, since warnings are counted from it. The clamp and
 * error tests are tables of cases; the others load files or check single rules.
 */
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "foundation/BombsConfig.h"
#include "foundation/ConfigLoader.h"
#include "foundation/DudesConfig.h"
#include "foundation/EnvironmentConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/UIConfig.h"

namespace {

namespace fs = std::filesystem;
using namespace Configs;
using Engine::LogCapture;
using Engine::LogLevel;
using nlohmann::json;

// Both roots come from macros set by the build: the first is the real assets folder, the second
// holds files made for these tests.
const fs::path ShippedDir = fs::path(PD_ASSETS_DIR) / "configs";
const fs::path DataDir = fs::path(PD_TEST_DATA_DIR) / "configs";

// The label that Parse puts in front of its messages; no file is opened under it.
std::string Source(const std::string& file) {
    return "assets/configs/" + file;
}

// A complete config that parses with neither warning nor error. A name that matches none of the
// first four gets the UIConfig fields, and ParseAs falls back the same way, so a new config type
// needs a branch in both.
json ValidFor(const std::string& file) {
    if (file == DudesConfig::FileName) {
        // wavingChance has to stay at or above danceChance here, or cases built on this text would
        // log a second warning.
        return json::parse(R"({
            "dudeSpeed": 1.6, "maxDudes": 6, "defaultMaxDudes": 6, "dudePrefab": "Dude", "bombPrefab": "Bomb",
            "dudesLayer": 256, "dudeDelay": [0.6, 1.4], "animationTime": [1.5, 3.0], "danceChance": 0.15,
            "wavingChance": 0.3, "bombChance": 0.1, "distanceToStop": 0.1, "sameColorWaypointChance": 0.6,
            "waypointPercentModifier": 0.5, "colorPercentModifier": 0.5, "deathSounds": ["Sounds/pop1"]})");
    }
    if (file == BombsConfig::FileName) {
        return json::parse(R"({"bombPrefab": "Bomb", "bombDelay": [4, 8], "maxBombs": 2})");
    }
    if (file == PaintingsConfig::FileName) {
        // An empty creatives list is accepted, while an empty paintings list is an error.
        return json::parse(R"({"paintings": ["house"], "paintTime": 0.6, "canvas": "PaintingCanvas",
                               "noiseTexture": "Textures/noise", "creatives": []})");
    }
    if (file == EnvironmentConfig::FileName) {
        return json::parse(R"({"colors": ["#F6C5C0", "#BFE1F0"], "stepTime": 12})");
    }
    return json::parse(R"({"canvas": "UI/Canvas", "levelUI": "UI/LevelUI", "progressBar": "UI/ProgressBar",
                           "settings": "UI/Settings", "debugSettings": "UI/DebugSettings",
                           "debugWindow": "UI/DebugWindow", "nextButton": "UI/NextButton",
                           "rateUs": "UI/RateUs"})");
}

// Parses `text` as the config `file` names; only the side effects (errors, warnings) matter to callers.
void ParseAs(const std::string& file, const std::string& text) {
    const std::string source = Source(file);
    if (file == DudesConfig::FileName) {
        DudesConfig::Parse(text, source);
    } else if (file == BombsConfig::FileName) {
        BombsConfig::Parse(text, source);
    } else if (file == PaintingsConfig::FileName) {
        PaintingsConfig::Parse(text, source);
    } else if (file == EnvironmentConfig::FileName) {
        EnvironmentConfig::Parse(text, source);
    } else {
        UIConfig::Parse(text, source);
    }
}

// --- Shipped assets
// -----------------------------------------------------------------------------------------

TEST(ShippedConfigs, LoadWithoutWarnings) {
    const LogCapture log;
    const DudesConfig dudes = DudesConfig::Load(ShippedDir / DudesConfig::FileName);
    const BombsConfig bombs = BombsConfig::Load(ShippedDir / BombsConfig::FileName);
    const PaintingsConfig paintings = PaintingsConfig::Load(ShippedDir / PaintingsConfig::FileName);
    const EnvironmentConfig environment = EnvironmentConfig::Load(ShippedDir / EnvironmentConfig::FileName);
    const UIConfig ui = UIConfig::Load(ShippedDir / UIConfig::FileName);

    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    EXPECT_FLOAT_EQ(dudes.DudeSpeed(), 1.6f);
    EXPECT_EQ(dudes.MaxDudes(), 6);
    // The mask is a set of bits: 256 is bit 8 alone.
    EXPECT_EQ(dudes.LayerMask(), 1 << 8);
    EXPECT_EQ(dudes.DudeDelay(), glm::vec2(0.6f, 1.4f));
    // A lower wavingChance would have been raised on load with a warning, so this holds for the
    // stored values too.
    EXPECT_GE(dudes.WavingChance(), dudes.DanceChance());
    EXPECT_EQ(dudes.DeathSounds().size(), 3u);
    EXPECT_EQ(dudes.DudePrefab(), "Dude");
    EXPECT_EQ(bombs.BombDelay(), glm::vec2(4, 8));
    EXPECT_EQ(bombs.MaxBombs(), 2);
    EXPECT_EQ(paintings.Canvas(), "PaintingCanvas");
    EXPECT_FLOAT_EQ(paintings.PaintTime(), 0.6f);
    // A lower bound only, so the shipped list can grow; each entry must be opaque.
    ASSERT_GE(environment.Colors().size(), 5u);
    for (const Engine::Color& c : environment.Colors()) {
        EXPECT_EQ(c.a, 1.0f);
    }
    EXPECT_FLOAT_EQ(environment.StepTime(), 12.0f);
    EXPECT_EQ(ui.Canvas(), "UI/Canvas");
    EXPECT_EQ(ui.RateUs(), "UI/RateUs");
}

// --- maxDudes
// -----------------------------------------------------------------------------------------------

TEST(DudesConfig, MaxDudesStartsFromTheDefaultOnEveryLoad) {
    const fs::path path = DataDir / "DudesConfigStoredMaxDudes.json";  // maxDudes 9, defaultMaxDudes 4
    DudesConfig config = DudesConfig::Load(path);
    EXPECT_EQ(config.MaxDudes(), 4);

    config.SetMaxDudes(7);
    EXPECT_EQ(config.MaxDudes(), 7);
    config.SetMaxDudes(0);
    EXPECT_EQ(config.MaxDudes(), 1) << "at least one dude";

    // SetMaxDudes changed only the object in memory, so a fresh load gives 4 again.
    EXPECT_EQ(DudesConfig::Load(path).MaxDudes(), 4);
}

// --- Limits
// -------------------------------------------------------------------------------------------------

using ReadBack = std::function<std::vector<float>(const std::string& text, const std::string& source)>;

// Wraps a getter so that cases for different config types fit one table: the returned function
// parses the text, calls the getter and gives the value as a list of floats. The getter's return
// type picks the overload, and Config is deduced from the member pointer. The parsed object lives
// only for that call.
template <typename Config>
ReadBack Field(float (Config::*getter)() const) {
    return [getter](const std::string& text, const std::string& source) {
        return std::vector<float>{(Config::Parse(text, source).*getter)()};
    };
}
// The cast is needed because braces do not allow an int result to narrow to float.
template <typename Config>
ReadBack Field(int (Config::*getter)() const) {
    return [getter](const std::string& text, const std::string& source) {
        return std::vector<float>{static_cast<float>((Config::Parse(text, source).*getter)())};
    };
}
// A range becomes two floats, x then y, so one expected list serves single values and pairs alike.
template <typename Config>
ReadBack Field(glm::vec2 (Config::*getter)() const) {
    return [getter](const std::string& text, const std::string& source) {
        const glm::vec2 v = (Config::Parse(text, source).*getter)();
        return std::vector<float>{v.x, v.y};
    };
}

// One row of the clamp table: `value` replaces `field` in the valid config, and `read` must then
// return `expected`.
struct ClampCase {
    const char* name;
    std::string file;
    const char* field;
    json value;
    std::vector<float> expected;
    ReadBack read;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // object's raw bytes.
    friend void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }
};

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, BringsValueIntoLimitWithOneWarning) {
    const ClampCase& c = GetParam();
    json data = ValidFor(c.file);
    data[c.field] = c.value;

    const LogCapture log;
    // Exact float comparison works because each result is either the limit itself, as with 0.9 cut
    // to 0.5f, or a whole number that was left alone.
    EXPECT_EQ(c.read(data.dump(), Source(c.file)), c.expected);
    // The total rules out a second warning from another field or from the waving rule; the next
    // check ties the only one to this file and field.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, Source(c.file) + ": field \"" + c.field + "\""), 1u)
        << (log.Lines().empty() ? "no warning" : log.Lines().front().message);
}

const std::string Dudes(DudesConfig::FileName);
const std::string Bombs(BombsConfig::FileName);

// Pairs are clamped end by end, so [-1, 2] becomes [0, 2], and two bad ends still make a single
// warning. Some limits stop short of 0 or 1: 0 becomes 0.01 for sameColorWaypointChance, 1 becomes
// 0.99 for waypointPercentModifier, and 0.9 becomes 0.5 for wavingChance. No row may lift
// danceChance above the valid 0.3 for waving, as that would add a second warning. Case names turn
// into test names, so they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Configs, ClampTest,
    ::testing::Values(
        ClampCase{"DudeSpeedBelowMin", Dudes, "dudeSpeed", -1, {0}, Field(&DudesConfig::DudeSpeed)},
        ClampCase{"DefaultMaxDudesBelowMin", Dudes, "defaultMaxDudes", 0, {1}, Field(&DudesConfig::MaxDudes)},
        // The stored value is checked too, though the default replaces it.
        ClampCase{"MaxDudesBelowMin", Dudes, "maxDudes", -3, {6}, Field(&DudesConfig::MaxDudes)},
        ClampCase{
            "DudeDelayOneEndBelowMin", Dudes, "dudeDelay", {-1, 2}, {0, 2}, Field(&DudesConfig::DudeDelay)},
        ClampCase{"AnimationTimeBothEndsBelowMin",
                  Dudes,
                  "animationTime",
                  {-1, -2},
                  {0, 0},
                  Field(&DudesConfig::AnimationTime)},
        ClampCase{"DanceChanceBelowRange", Dudes, "danceChance", -0.1, {0}, Field(&DudesConfig::DanceChance)},
        ClampCase{
            "WavingChanceAboveRange", Dudes, "wavingChance", 0.9, {0.5f}, Field(&DudesConfig::WavingChance)},
        ClampCase{"BombChanceAboveRange", Dudes, "bombChance", 1.5, {1}, Field(&DudesConfig::BombChance)},
        ClampCase{
            "DistanceToStopBelowMin", Dudes, "distanceToStop", -3, {0}, Field(&DudesConfig::DistanceToStop)},
        ClampCase{"SameColorWaypointChanceBelowRange",
                  Dudes,
                  "sameColorWaypointChance",
                  0,
                  {0.01f},
                  Field(&DudesConfig::SameColorWaypointChance)},
        ClampCase{"WaypointPercentModifierAboveRange",
                  Dudes,
                  "waypointPercentModifier",
                  1,
                  {0.99f},
                  Field(&DudesConfig::WaypointPercentModifier)},
        ClampCase{"ColorPercentModifierAboveRange",
                  Dudes,
                  "colorPercentModifier",
                  2,
                  {0.99f},
                  Field(&DudesConfig::ColorPercentModifier)},
        ClampCase{"BombDelayBelowMin", Bombs, "bombDelay", {-4, 8}, {0, 8}, Field(&BombsConfig::BombDelay)},
        ClampCase{"MaxBombsBelowMin", Bombs, "maxBombs", -1, {0}, Field(&BombsConfig::MaxBombs)},
        ClampCase{"PaintTimeBelowMin",
                  std::string(PaintingsConfig::FileName),
                  "paintTime",
                  -1,
                  {0},
                  Field(&PaintingsConfig::PaintTime)},
        ClampCase{"StepTimeBelowMin",
                  std::string(EnvironmentConfig::FileName),
                  "stepTime",
                  -5,
                  {0},
                  Field(&EnvironmentConfig::StepTime)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Waving never below dancing
// -----------------------------------------------------------------------------

TEST(DudesConfig, LoadRaisesWavingChanceToDanceChance) {
    json data = ValidFor(Dudes);
    // Each value is within its own limits, so the one warning can only come from the rule that
    // joins them; it names wavingChance, the field that was changed.
    data["danceChance"] = 0.4;
    data["wavingChance"] = 0.2;
    const LogCapture log;
    const DudesConfig config = DudesConfig::Parse(data.dump(), Source(Dudes));
    EXPECT_FLOAT_EQ(config.DanceChance(), 0.4f);
    EXPECT_FLOAT_EQ(config.WavingChance(), 0.4f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, Source(Dudes) + ": field \"wavingChance\""), 1u);
}

TEST(DudesConfig, EditingKeepsWavingAtLeastDancing) {
    DudesConfig config = DudesConfig::Parse(ValidFor(Dudes).dump(), Source(Dudes));  // dance 0.15, waving 0.3
    // Starts after the parse, so that it covers the setters alone.
    const LogCapture log;

    config.SetDanceChance(0.4f);
    EXPECT_FLOAT_EQ(config.WavingChance(), 0.4f);

    // 0.2 lies below dancing at 0.4, so waving stops at 0.4.
    config.SetWavingChance(0.2f);
    EXPECT_FLOAT_EQ(config.WavingChance(), 0.4f);

    config.SetWavingChance(0.45f);
    config.SetDanceChance(0.1f);
    EXPECT_FLOAT_EQ(config.DanceChance(), 0.1f);
    EXPECT_FLOAT_EQ(config.WavingChance(), 0.45f) << "lowering dancing leaves waving alone";

    // Waving follows the cut value, 0.5, and not the 0.9 that was asked for.
    config.SetDanceChance(0.9f);
    EXPECT_FLOAT_EQ(config.DanceChance(), 0.5f) << "kept to the editor range";
    EXPECT_FLOAT_EQ(config.WavingChance(), 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "editing validates quietly";
}

// --- Errors
// -------------------------------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::string file;
    std::function<void(json&)> edit;  // applied to the valid data; unused when `text` is set
    std::string text;
    // Compared as a prefix, so a row can leave out the tail of a long message, such as the
    // parser's own wording.
    std::string expected;  // what follows "<file>: "
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

// Captures copies, since the returned function runs long after the arguments are gone. A braced
// value such as {"#FFF"} becomes a JSON array of one, not a plain string.
std::function<void(json&)> Set(std::string field, json value) {
    return [field, value](json& data) { data[field] = value; };
}

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, ThrowsOneLineNamingFileAndField) {
    const ErrorCase& c = GetParam();
    std::string text = c.text;
    // Rows with raw text leave `edit` empty, and calling an empty std::function would throw
    // std::bad_function_call.
    if (text.empty()) {
        json data = ValidFor(c.file);
        c.edit(data);
        text = data.dump();
    }
    // Only ConfigError counts as the right answer; another exception type leaves the try block
    // uncaught, and GoogleTest reports it as a failure.
    try {
        ParseAs(c.file, text);
        FAIL() << "no ConfigError";
    } catch (const ConfigError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with(Source(c.file) + ": " + c.expected)) << message;
        // Also holds for input that contains a line break itself, such as NumberBeyondADouble.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

const std::string Environment(EnvironmentConfig::FileName);
// Ends in "got " so that each row can add what was found: a string as quoted JSON, an array by its
// length.
const std::string ColourExpected = R"(expected a colour "#RRGGBB", "#RRGGBBAA" or [r, g, b, a], got )";

INSTANTIATE_TEST_SUITE_P(
    Configs, ErrorTest,
    ::testing::Values(
        ErrorCase{
            "MalformedJson", Dudes, {}, R"({"dudeSpeed": 1.6,)", "malformed JSON: parse error at line 1"},
        ErrorCase{"NumberBeyondADouble", Dudes, {}, "{\"dudeSpeed\":\n 1e400}",
                  "number out of range at line 2, column 2: 1e400 does not fit a double"},
        ErrorCase{"NoPaintings", std::string(PaintingsConfig::FileName), Set("paintings", json::array()), "",
                  R"(field "paintings": the list is empty)"},
        ErrorCase{"TopLevelArray",
                  Bombs,
                  {},
                  "[1, 2]",
                  "expected a JSON object at the top level, got an array of 2"},
        ErrorCase{"MissingField", Dudes, [](json& d) { d.erase("dudeSpeed"); }, "",
                  R"(field "dudeSpeed": missing)"},
        ErrorCase{"StringForNumber", Dudes, Set("dudeSpeed", "fast"), "",
                  R"(field "dudeSpeed": expected a number, got a string)"},
        ErrorCase{"BooleanForNumber", Dudes, Set("bombChance", true), "",
                  R"(field "bombChance": expected a number, got a boolean)"},
        ErrorCase{"FractionForInteger", Dudes, Set("maxDudes", 2.5), "",
                  R"(field "maxDudes": expected an integer, got 2.5)"},
        ErrorCase{"StringForInteger", Dudes, Set("dudesLayer", "256"), "",
                  R"(field "dudesLayer": expected an integer, got a string)"},
        ErrorCase{"IntegerOutOfRange", Bombs, Set("maxBombs", 10000000000LL), "",
                  R"(field "maxBombs": the integer 10000000000 is out of range)"},
        ErrorCase{"RangeOfThree", Dudes, Set("dudeDelay", {1, 2, 3}), "",
                  R"(field "dudeDelay": expected a range [x, y], got an array of 3)"},
        ErrorCase{"NumberForRange", Dudes, Set("animationTime", 2), "",
                  R"(field "animationTime": expected a range [x, y], got 2)"},
        ErrorCase{"StringInRange", Bombs, Set("bombDelay", {4, "8"}), "",
                  R"(field "bombDelay[1]": expected a number, got a string)"},
        ErrorCase{"NumberForName", Dudes, Set("dudePrefab", 5), "",
                  R"(field "dudePrefab": expected a name (a string), got 5)"},
        ErrorCase{"NullForName", "UIConfig.json", Set("rateUs", nullptr), "",
                  R"(field "rateUs": expected a name (a string), got null)"},
        ErrorCase{"StringForNameList", Dudes, Set("deathSounds", "pop"), "",
                  R"(field "deathSounds": expected a list of names, got a string)"},
        ErrorCase{"NumberInNameList", std::string(PaintingsConfig::FileName), Set("paintings", {"house", 3}),
                  "", R"(field "paintings[1]": expected a name (a string), got 3)"},
        ErrorCase{"ShortColour", Environment, Set("colors", {"#FFF"}), "",
                  R"(field "colors[0]": )" + ColourExpected + R"("#FFF")"},
        ErrorCase{"NoColours", Environment, Set("colors", json::array()), "",
                  R"(field "colors": needs at least one colour)"},
        ErrorCase{"NonHexColour", Environment, Set("colors", {"#FFEEDD", "#GG0000"}), "",
                  R"(field "colors[1]": )" + ColourExpected + R"("#GG0000")"},
        ErrorCase{"ColourArrayOfThree", Environment, Set("colors", json::array({json::array({1, 0, 0})})), "",
                  R"(field "colors[0]": )" + ColourExpected + "an array of 3"},
        ErrorCase{"ColourComponentAboveOne", Environment,
                  Set("colors", json::array({json::array({0.5, 1.5, 0, 1})})), "",
                  R"(field "colors[0][1]": colour components are 0..1, got 1.5)"},
        ErrorCase{"ColourForColourList", Environment, Set("colors", "#FFFFFF"), "",
                  R"(field "colors": expected a list of colours, got a string)"},
        // Asset names stay inside the assets folder.
        ErrorCase{"PaintingOutOfTheFolder", std::string(PaintingsConfig::FileName),
                  Set("paintings", {"house", "../house"}), "",
                  R"(field "paintings[1]": "../house" steps out)"},
        ErrorCase{"AbsoluteNoiseTexture", std::string(PaintingsConfig::FileName),
                  Set("noiseTexture", "/tmp/noise"), "", R"(field "noiseTexture": "/tmp/noise" is absolute)"},
        ErrorCase{"CanvasOutOfTheFolder", std::string(PaintingsConfig::FileName), Set("canvas", "UI/../../x"),
                  "", R"(field "canvas": "UI/../../x" steps out)"},
        ErrorCase{"DeathSoundOutOfTheFolder", Dudes, Set("deathSounds", {"Sounds/pop1", "../../pop"}), "",
                  R"(field "deathSounds[1]": "../../pop" steps out)"},
        ErrorCase{"AbsoluteDudePrefab", Dudes, Set("dudePrefab", "/tmp/Dude"), "",
                  R"(field "dudePrefab": "/tmp/Dude" is absolute)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFiles, UnknownFileNamesThePath) {
    const fs::path path = DataDir / "NoSuchConfig.json";
    try {
        BombsConfig::Load(path);
        FAIL() << "no ConfigError";
    } catch (const ConfigError& e) {
        // Load puts the path it was given in front of the message, where Parse uses its source
        // label.
        EXPECT_EQ(std::string(e.what()), path.string() + ": no such file");
    }
    // A folder exists, so a check for existence alone would let it through.
    EXPECT_THROW(BombsConfig::Load(DataDir), ConfigError) << "a folder is not a config file";
}

TEST(ConfigFiles, MalformedFileNamesThePathAndPosition) {
    const fs::path path = DataDir / "Malformed.json";
    try {
        BombsConfig::Load(path);
        FAIL() << "no ConfigError";
    } catch (const ConfigError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with(path.string() + ": malformed JSON: parse error at line 4"))
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// --- Encodings
// ----------------------------------------------------------------------------------------------

TEST(ConfigEncodings, ColoursFromHexAndArrays) {
    // Each pair of hex digits is divided by 255, so 80 is 128 / 255, and either letter case will
    // do; a missing alpha pair means 1. Array components are taken as they are, already in 0..1.
    const EnvironmentConfig config = EnvironmentConfig::Parse(
        R"({"colors": ["#FF8000", "#ff800080", [0.1, 0.2, 0.3, 0.4]], "stepTime": 1})", Source(Environment));
    ASSERT_EQ(config.Colors().size(), 3u);
    EXPECT_EQ(config.Colors()[0], Engine::Color(1, 128 / 255.0f, 0, 1));
    EXPECT_EQ(config.Colors()[1], Engine::Color(1, 128 / 255.0f, 0, 128 / 255.0f));
    EXPECT_EQ(config.Colors()[2], Engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ConfigEncodings, WholeFloatIsAnInteger) {
    json data = ValidFor(Bombs);
    // Dumped as 3.0, so the parser sees a floating-point number; it passes as its fraction is
    // zero, while 2.5 is rejected in the error table.
    data["maxBombs"] = 3.0;
    EXPECT_EQ(BombsConfig::Parse(data.dump(), Source(Bombs)).MaxBombs(), 3);
}

TEST(ConfigEncodings, ListsKeepTheirOrder) {
    json data = ValidFor(std::string(PaintingsConfig::FileName));
    // These names are not in alphabetical order, so a sorted result would fail.
    data["paintings"] = {"house", "boat", "cat"};
    data["creatives"] = {"banner"};
    const PaintingsConfig config = PaintingsConfig::Parse(data.dump(), "PaintingsConfig.json");
    EXPECT_EQ(config.PaintingNames(), (std::vector<std::string>{"house", "boat", "cat"}));
    EXPECT_EQ(config.Creatives(), (std::vector<std::string>{"banner"}));
}

TEST(ConfigEncodings, UnknownFieldIsAWarningNotAnError) {
    json data = ValidFor("UIConfig.json");
    data["oldPopup"] = "UI/OldPopup";
    const LogCapture log;
    const UIConfig config = UIConfig::Parse(data.dump(), Source("UIConfig.json"));
    EXPECT_EQ(config.Settings(), "UI/Settings");
    // One warning in all, and the next check shows that it is about the extra field, so the known
    // ones were read without complaint.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, Source("UIConfig.json") + ": field \"oldPopup\": unknown field"),
              1u);
}

}  // namespace
