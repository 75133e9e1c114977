/*
 * Checks how the list of screenshot sizes is read from JSON, both as the shipped file and as short
 * inline texts. The file tests go through LoadScreenShotSizes and the inline ones through
 * ParseScreenShotSizes, whose second argument is the name that error messages quote. Bad input is
 * expected to surface as a Configs::ConfigError with a one-line message. The tests share no state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "foundation/ConfigLoader.h"
#include "tools/screenshots/ScreenShotSize.h"

using namespace Corvane::ScreenshotMaker;

namespace {

// Reads the real asset, so an edit to the shipped list has to keep these rules: no warnings,
// unique names, bounded sides, one disabled entry.
TEST(ScreenShotSizesTest, ShippedListLoadsWithStoreSizesAndOneDisabledEntry) {
    // Has to exist before the load to catch the warnings it logs.
    Engine::LogCapture log;
    const auto file = std::filesystem::path(PD_ASSETS_DIR) / "configs" / "ScreenShotSizes.json";
    const std::vector<ScreenShotSize> sizes = LoadScreenShotSizes(file);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    // Fatal on a short list, since sizes.front() below needs an entry.
    ASSERT_GE(sizes.size(), 5u);

    std::set<std::string> names;
    int disabled = 0;
    int withSafeArea = 0;
    for (const ScreenShotSize& s : sizes) {
        // insert() reports false in `second` when the name is already in the set.
        EXPECT_TRUE(names.insert(s.Name).second) << "two entries named " << s.Name << " would share files";
        // Kept small enough for a software renderer to draw in a developer's patience.
        EXPECT_LE(s.Size.x, 2800.0f) << s.Name;
        EXPECT_LE(s.Size.y, 2800.0f) << s.Name;
        disabled += s.Enable ? 0 : 1;
        if (s.UseSafeArea) {
            ++withSafeArea;
            const Engine::Rect& k = s.SafeAreaKoefficient;
            EXPECT_LT(k.height, 1.0f) << s.Name << ": a notch leaves less than the whole height";
        }
    }
    EXPECT_EQ(disabled, 1);
    EXPECT_GE(withSafeArea, 1);
    // Pins the first place to the 1080 x 1920 entry, so reordering the shipped list can fail here.
    EXPECT_TRUE(names.count("Phone") == 1 && sizes.front().Size == glm::vec2(1080.0f, 1920.0f));
}

// Entry A gives only the required name and size and so shows the defaults; entry B sets every
// optional field and shows that given values replace them.
TEST(ScreenShotSizesTest, OptionalFieldsTakeTheirDefaults) {
    const auto sizes = ParseScreenShotSizes(
        R"({"ScreenShotSizes": [{"Name": "A", "Size": [10, 20]},
                                {"Name": "B", "Size": [30, 40], "Enable": false, "UseSafeArea": true,
                                 "SafeAreaKoefficient": [0, 0.1, 1, 0.8], "EnabledPlatforms": ["Headless", "IPhonePlayer"]}]})",
        "sizes.json");
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_TRUE(sizes[0].Enable);
    EXPECT_FALSE(sizes[0].UseSafeArea);
    // The default is the full unit rectangle: no part of the screen is cut off.
    EXPECT_EQ(sizes[0].SafeAreaKoefficient, Engine::Rect(0, 0, 1, 1));
    EXPECT_TRUE(sizes[0].EnabledPlatforms.empty());
    EXPECT_EQ(sizes[1].Size, glm::vec2(30, 40));
    EXPECT_FALSE(sizes[1].Enable);
    EXPECT_TRUE(sizes[1].UseSafeArea);
    // The array is read as x, y, width, height; here 0.1 + 0.8 = 0.9 stays inside the unit height.
    EXPECT_FLOAT_EQ(sizes[1].SafeAreaKoefficient.y, 0.1f);
    EXPECT_EQ(sizes[1].EnabledPlatforms,
              (std::vector{Engine::RuntimePlatform::Headless, Engine::RuntimePlatform::IPhonePlayer}));
}

// Runs each malformed text through the parser and looks for the expected fragment in the error.
// Only a fragment is compared, so the rest of the wording may change, but the field path and its
// index may not.
TEST(ScreenShotSizesTest, BadDataNamesTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* expected;  // a fragment of the one-line message
    };
    // Indices count from zero, so a bad second entry is reported as [1]. The safe area case fails
    // because 0.2 + 0.9 = 1.1 runs past the whole height. The truncated text is 21 characters
    // long, so its error is at column 22, just past the end; 1e400 is too large for a double and
    // is reported at column 45, where the number begins.
    const Case cases[] = {
        {R"({"ScreenShotSizes": [{"Name": "A"}]})",
         R"(sizes.json: field "ScreenShotSizes[0].Size": missing)"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [1, 1]}, {"Name": "B", "Size": [0, 100]}]})",
         R"(sizes.json: field "ScreenShotSizes[1].Size")"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [1080.5, 1920]}]})",
         R"(field "ScreenShotSizes[0].Size": sides are whole pixels)"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [1080]}]})", R"(field "ScreenShotSizes[0].Size")"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [10, 10], "SafeAreaKoefficient": [0, 0.2, 1, 0.9]}]})",
         R"(field "ScreenShotSizes[0].SafeAreaKoefficient")"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [10, 10], "EnabledPlatforms": ["Android"]}]})",
         R"(field "ScreenShotSizes[0].EnabledPlatforms[0]": unknown platform "Android")"},
        {R"({"ScreenShotSizes": [{"Name": "../A", "Size": [10, 10]}]})",
         R"(field "ScreenShotSizes[0].Name")"},
        {R"({"ScreenShotSizes": [{"Name": "", "Size": [10, 10]}]})", R"(field "ScreenShotSizes[0].Name")"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [10, 10], "Enable": "yes"}]})",
         R"(field "ScreenShotSizes[0].Enable")"},
        {R"({"Sizes": []})", R"(sizes.json: field "ScreenShotSizes": missing)"},
        {R"([1, 2])", "sizes.json: expected an object"},
        {R"({"ScreenShotSizes": [)", "sizes.json: malformed JSON: parse error at line 1, column 22"},
        {R"({"ScreenShotSizes": [{"Name": "A", "Size": [1e400, 10]}]})",
         "sizes.json: number out of range at line 1, column 45: 1e400"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        // Only ConfigError is caught: another exception type leaves the loop and fails the whole
        // test.
        try {
            ParseScreenShotSizes(c.json, "sizes.json");
            // Reached when nothing was thrown; it records the failure without stopping, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const Configs::ConfigError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A missing file must be an error carrying its full path, not an empty list.
TEST(ScreenShotSizesTest, MissingFileNamesTheFile) {
    try {
        LoadScreenShotSizes("/nonexistent/ScreenShotSizes.json");
        ADD_FAILURE() << "no error";
    } catch (const Configs::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/ScreenShotSizes.json"), std::string::npos)
            << e.what();
    }
}

}  // namespace
