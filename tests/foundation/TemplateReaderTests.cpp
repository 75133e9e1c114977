// Template data as builders read it: values, and errors that name the file and the (nested) field.
#include "foundation/TemplateReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/platform/Application.h"
#include "engine/render/Color32.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/TemplateLibrary.h"

namespace {

using Tools::TemplateReader;

// Shared by the first two tests, so a changed value can break both. 1e39 is valid JSON and fits a
// double, but lies beyond the largest float (about 3.4e38), which makes the "huge" fields
// well-formed numbers that still have to be refused.
const nlohmann::json Data = nlohmann::json::parse(R"({
  "size": [10, 15], "position": [1, 2, 3], "time": 0.5, "name": "textures/star", "tint": "#FF000080",
  "card": {"margin": 0.4, "offset": [1]}, "flat": 3, "count": 4, "half": 2.5, "below": -1, "on": true,
  "palette": ["#FF0000", "#00FF0080"], "none": [], "mixed": ["#FF0000", 3],
  "huge": 1e39, "hugePair": [1, -1e39], "hugeTriple": [1e39, 0, 0]
})");

// "scale" and "off" are absent from Data, so those two reads can only give the fallback passed in.
TEST(TemplateReaderTest, ReadsValuesAndFallsBackOnlyWhereAsked) {
    const TemplateReader read(Data, "Panel.json");
    EXPECT_EQ(read.Pair("size"), glm::vec2(10, 15));
    EXPECT_EQ(read.Triple("position"), glm::vec3(1, 2, 3));
    EXPECT_EQ(read.Triple("scale", glm::vec3(1)), glm::vec3(1));
    EXPECT_FLOAT_EQ(read.Number("time"), 0.5f);
    EXPECT_EQ(read.Text("name"), "textures/star");
    // The last two digits are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
    const Engine::Color tint = read.Color("tint");
    EXPECT_FLOAT_EQ(tint.r, 1.0f);
    EXPECT_NEAR(tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(read.Child("card").Number("margin"), 0.4f);
    // The upper bound is inclusive: the stored 4 is accepted with a limit of 4.
    EXPECT_EQ(read.Int("count", 0, 4), 4);
    EXPECT_TRUE(read.Bool("on"));
    EXPECT_FALSE(read.Bool("off", false));
    EXPECT_TRUE(read.Has("on"));
    EXPECT_FALSE(read.Has("off"));
    // The list mixes the six-digit and eight-digit forms.
    const std::vector<Engine::Color> palette = read.Colors("palette");
    // ASSERT ends the test here on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_FLOAT_EQ(palette[0].r, 1.0f);
    EXPECT_FLOAT_EQ(palette[1].g, 1.0f);
    EXPECT_NEAR(palette[1].a, 128.0f / 255.0f, 1e-6f);
}

TEST(TemplateReaderTest, WrongDataNamesTheFileAndTheField) {
    const TemplateReader read(Data, "Panel.json");
    // Each read is held as a callable so that it throws inside the loop's try block, not while the
    // table is being built.
    struct Row {
        std::function<void()> read;
        const char* message;
    };
    // A fallback covers only an absent field: "size" and "count" are present with the wrong type,
    // so they are refused even though a fallback is given. An empty colour list is refused like a
    // malformed one.
    const Row rows[] = {
        {[&] { read.Number("missing"); }, "Panel.json: missing: missing"},
        {[&] { read.Number("name"); }, "Panel.json: name: not a number"},
        {[&] { read.Number("huge"); }, "Panel.json: huge: out of range"},
        {[&] { read.Positive("huge"); }, "Panel.json: huge: out of range"},
        {[&] { read.Pair("hugePair"); }, "Panel.json: hugePair: not a pair of numbers"},
        {[&] { read.Triple("hugeTriple"); }, "Panel.json: hugeTriple: not three numbers"},
        {[&] { read.Pair("position"); }, "Panel.json: position: not a pair of numbers"},
        {[&] { read.Triple("size", glm::vec3(0)); }, "Panel.json: size: not three numbers"},
        {[&] { read.Color("name"); }, "Panel.json: name: not a colour \"#RRGGBB[AA]\""},
        {[&] { read.Text("time"); }, "Panel.json: time: not a string"},
        {[&] { read.Child("flat"); }, "Panel.json: flat: not an object"},
        {[&] { read.Child("card").Pair("offset"); }, "Panel.json: card.offset: not a pair of numbers"},
        {[&] { read.Child("card").Fail("margin", "too wide"); }, "Panel.json: card.margin: too wide"},
        {[&] { read.Positive("below"); }, "Panel.json: below: must be above 0"},
        {[&] { read.NonNegative("below"); }, "Panel.json: below: must not be negative"},
        {[&] { read.Unit("half"); }, "Panel.json: half: must be in 0..1"},
        {[&] { read.Int("count", 5, 9); }, "Panel.json: count: not a whole number in 5..9"},
        {[&] { read.Int("half"); }, "Panel.json: half: not a whole number"},
        {[&] { read.Bool("count"); }, "Panel.json: count: not true or false"},
        {[&] { read.Bool("count", false); }, "Panel.json: count: not true or false"},
        {[&] { read.Colors("tint"); }, "Panel.json: tint: not a list of colours \"#RRGGBB[AA]\""},
        {[&] { read.Colors("none"); }, "Panel.json: none: not a list of colours \"#RRGGBB[AA]\""},
        {[&] { read.Colors("mixed"); }, "Panel.json: mixed: not a list of colours \"#RRGGBB[AA]\""},
    };
    for (const Row& row : rows) {
        try {
            row.read();
            // This records a failure without leaving the loop, so the remaining rows are still
            // checked.
            ADD_FAILURE() << "no error for: " << row.message;
        } catch (const Engine::TemplateError& e) {
            // The whole message is compared, so any change to the reader's wording has to be made
            // in the table too.
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

// A template's picture is read from inside the assets folder only.
TEST(TemplateReaderTest, APictureOutsideTheAssetsIsRefusedOnItsField) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("pd-template-texture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets" / "textures");
    // A sibling of assets, so "../outside/star" taken from assets leads to a picture that really
    // exists, and a refusal can't be put down to a missing file.
    fs::create_directories(dir / "outside");
    // Four pixels fill the 2 by 2 pictures written below.
    const std::vector<Engine::Color32> pixels(4, Engine::Color32(255, 0, 0, 255));
    Engine::ScreenCapture::WritePng(dir / "assets" / "textures" / "ok.png", pixels, 2, 2);
    Engine::ScreenCapture::WritePng(dir / "outside" / "star.png", pixels, 2, 2);
    // The link's own path lies inside assets; only following it shows that the picture is
    // elsewhere.
    fs::create_symlink(dir / "outside" / "star.png", dir / "assets" / "textures" / "star.png");
    // The assets path is global to the process, so the old one is kept to be put back at the end.
    const std::string assets = Engine::Application::assetsPath();
    Engine::Application::SetAssetsPath((dir / "assets").string());

    // The names carry no extension, yet "textures/ok" has to find ok.png.
    const nlohmann::json data = {
        {"ok", "textures/ok"}, {"linked", "textures/star"}, {"up", "../outside/star"}};
    const TemplateReader read(data, "Panel.json");
    // Shows that the temporary assets folder is in use, so the refusals below concern the location
    // alone.
    EXPECT_EQ(read.Texture("ok")->width(), 2);
    for (const auto& [key, refusal] : {std::pair{"linked", "leads outside"}, std::pair{"up", "steps out"}}) {
        try {
            read.Texture(key);
            ADD_FAILURE() << key << " was read";
        } catch (const Engine::TemplateError& e) {
            const std::string message = e.what();
            // The file and field prefix must match exactly; of the reason after it, only a
            // fragment is required.
            EXPECT_TRUE(message.starts_with("Panel.json: " + std::string(key) + ": ")) << message;
            EXPECT_NE(message.find(refusal), std::string::npos) << message;
        }
    }
    // A failed EXPECT doesn't return early, so the path is still restored and the folder removed.
    Engine::Application::SetAssetsPath(assets);
    fs::remove_all(dir);
}

}  // namespace
