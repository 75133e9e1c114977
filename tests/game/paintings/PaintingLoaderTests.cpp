/*
 * Builds small painting folders on disk, runs PaintingLoader over them and checks either the
 * loaded values or the text of the refusal. The fixture gives each test its own temporary
 * directory, and MakeGood fills a folder that loads; a test then damages one thing and loads or
 * describes the folder. Faults arrive as PaintingError and are matched as text, so rewording a
 * loader message breaks tests here. The same faults are also checked on demand, where a painting
 * is described first and its pictures are loaded later.
 */
#include "game/paintings/PaintingLoader.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/render/Color32.h"
#include "engine/render/ScreenCapture.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/Utils.h"

namespace {

namespace fs = std::filesystem;
using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;
using CoreMechanic::Paintings::PaintingError;
using CoreMechanic::Paintings::PaintingLoader;
using Engine::Color32;
using nlohmann::json;
using ::testing::HasSubstr;

// Red and Blue have to match the maskColor values in GoodDescription, since the loader looks each
// blob's colour up in the mask.
constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};
constexpr Color32 None{0, 0, 0, 0};
// The 8x6 size is also spelled out in the expected texts "8x6" and "16x6" of the mask size test,
// so change them together.
constexpr int Width = 8;
constexpr int Height = 6;

// A mask with red on the left, blue on the right, a transparent line between; row 0 is the bottom, and its
// first pixel is transparent to show which way up the mask was read. `stray` adds a pixel of no blob.
std::vector<Color32> MaskPixels(bool stray = false) {
    std::vector<Color32> pixels(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Columns 0 to 2 are red, 3 and 4 transparent, 5 to 7 blue. Each side covers 3 * 6 =
            // 18 pixels, the areaSize given in GoodDescription, before single pixels are
            // overwritten below.
            pixels[y * Width + x] = x < 3 ? Red : (x > 4 ? Blue : None);
        }
    }
    // Index 0 is column 0 of the bottom row. Were the rows read upside down, the clear pixel would
    // turn up at (0, 5) and LoadsEveryFieldWithoutAGraphicsContext would fail.
    pixels[0] = None;
    if (stray) {
        // Index 47 is column 7 of the top row, blue until now. Blue keeps 17 other pixels, so its
        // blob is still found and the green one causes a warning, not a refusal.
        pixels[Width * Height - 1] = Color32(0, 255, 0, 255);
    }
    return pixels;
}

// Returns a fresh value on each call, so a test can change its copy freely. Both paintings made
// from it unchanged carry the same hashCode, which LoadAll and DescribeAll refuse; a test that
// wants two valid paintings has to give one of them another number.
json GoodDescription() {
    // In this library a braced list becomes an object only if every item is a pair that starts
    // with a string; a list of plain strings, such as the palette, stays an array. The second
    // palette colour leaves out its alpha to cover the short form.
    return json{
        {"hashCode", -1214232103},
        {"behaviour", "TutorialWarpAndWave"},
        {"modifiers", {"PaintBlob"}},
        {"palette", {"#FF0000FF", "#0000FF"}},
        {"blobs",
         {{{"maskColor", "#FF0000FF"}, {"centerPosition", {0.2, 0.5}}, {"areaSize", 18}, {"radius", 1.5}},
          {{"maskColor", "#0000FFFF"}, {"centerPosition", {0.8, 0.5}}, {"areaSize", 18}, {"radius", 1.5}}}}};
}

// Owns the temporary directory _root, which stands in for the paintings folder. SetUp makes it
// empty before each test and TearDown deletes it, also after a failed assertion.
class PaintingFolders : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        // Names of parameterised tests contain a slash, as in
        // "IsRefusedWithOneLineNamingTheFileAndTheFault/NoMask". Left in, it would split the
        // directory name below into two levels, and TearDown would delete only the inner one.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps test programs running at the same time apart, and the test name
        // separates the tests within one process.
        _root = fs::temp_directory_path() / ("pd-paintings-" + std::to_string(::getpid()) + "-" + name);
        // A process id can come round again, so an earlier run that was cut short may have left
        // this directory behind. Removing a path that does not exist is no error.
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so targets of links made
    // in a test are left alone.
    void TearDown() override { fs::remove_all(_root); }

    // A folder that passes every check.
    fs::path MakeGood(const std::string& name, const json& description = GoodDescription()) {
        // The name is joined without any check, so "../other/stolen" creates a folder beside
        // _root. The test of names and links that lead out depends on this.
        const fs::path folder = _root / name;
        fs::create_directories(folder);
        Engine::ScreenCapture::WritePng(folder / "mask.png", MaskPixels(), Width, Height);
        // The outline is plain opaque dark grey in the size of the mask. Tests read its width but
        // not its pixels.
        std::vector<Color32> outline(Width * Height, Color32(20, 20, 20, 255));
        Engine::ScreenCapture::WritePng(folder / "outline.png", outline, Width, Height);
        // Tests may write over any of these files afterwards, because WriteText truncates and the
        // loader reads nothing until it is called.
        WriteText(folder / "painting.json", description.dump());
        return folder;
    }

    static void WriteText(const fs::path& file, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before a loader opens the file. Binary mode keeps line ends as given.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path _root;
};

TEST_F(PaintingFolders, LoadsEveryFieldWithoutAGraphicsContext) {
    MakeGood("house");
    std::unique_ptr<Painting> painting = PaintingLoader(_root).Load("house");

    EXPECT_EQ(painting->HashCode(), -1214232103);
    EXPECT_EQ(painting->Behaviour(), BehaviourOverrides::TutorialWarpAndWave);
    EXPECT_EQ(painting->Modifiers(), std::vector<Modifier>{Modifier::PaintBlob});
    // The size has to be asserted, not just expected: the next line reads entry 1, which would be
    // out of range in a shorter list.
    ASSERT_EQ(painting->ActivePalette().size(), 2u);
    EXPECT_EQ(painting->ActivePalette()[1], Engine::Color(0, 0, 1, 1));  // "#RRGGBB" is opaque
    ASSERT_EQ(painting->Blobs().size(), 2u);
    EXPECT_EQ(painting->Blobs()[1].MaskColor(), Engine::Color(0, 0, 1, 1));
    // The description holds doubles and the painting floats, so 0.8 is compared with a tolerance
    // of a few float steps.
    EXPECT_FLOAT_EQ(painting->Blobs()[1].CenterPosition().x, 0.8f);
    EXPECT_FLOAT_EQ(painting->Blobs()[1].AreaSize(), 18.0f);
    EXPECT_FLOAT_EQ(painting->Blobs()[1].Radius(), 1.5f);

    EXPECT_EQ(painting->MaskSize(), glm::ivec2(Width, Height));
    EXPECT_TRUE(painting->MaskTexture().isReadable());
    // Row 0 of the texture is the bottom row, as in the mask data written above.
    EXPECT_EQ(painting->MaskTexture().GetPixel(0, 0), Engine::Color::Clear());
    EXPECT_EQ(painting->MaskTexture().GetPixel(0, Height - 1), Engine::Color(1, 0, 0, 1));
    EXPECT_EQ(painting->MaskTexture().GetPixel(Width - 1, Height - 1), Engine::Color(0, 0, 1, 1));
    // Column 4 lies in the transparent stripe. Only alpha is compared, so the colour under a clear
    // pixel is left open.
    EXPECT_EQ(painting->MaskTexture().GetPixel(4, 2).a, 0.0f);
    EXPECT_EQ(painting->Outline().width(), Width);
    // MakeGood writes no effect.png. A missing effect is a null pointer and no fault, unlike a
    // missing mask or outline.
    EXPECT_EQ(painting->Effect(), nullptr);
}

TEST_F(PaintingFolders, LoadsTheEffectPictureWhenThereIsOne) {
    const fs::path folder = MakeGood("sun");
    // The effect is 4x2 beside an 8x6 mask, which shows that it need not share the mask's size.
    std::vector<Color32> sparkle(4 * 2, Color32(255, 255, 255, 128));
    Engine::ScreenCapture::WritePng(folder / "effect.png", sparkle, 4, 2);

    // LoadFolder is static and takes the folder's path itself, where Load takes a name below the
    // loader's root.
    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(folder);
    ASSERT_NE(painting->Effect(), nullptr);
    EXPECT_EQ(painting->Effect()->width(), 4);
    EXPECT_EQ(painting->Effect()->height(), 2);
}

TEST_F(PaintingFolders, AcceptsABlobColourWithinTheToleranceOfTheMask) {
    json description = GoodDescription();
    // 0xFE is 254 and the mask holds 255. The ColoursTooClose case below shows the other side of
    // the tolerance: two blobs whose reds are 255 and 253 are refused, as a mask pixel could not
    // be told apart between them.
    description["blobs"][0]["maskColor"] = "#FE0000FF";  // 1/255 from the mask's red
    MakeGood("near", description);
    EXPECT_NO_THROW(PaintingLoader(_root).Load("near"));
}

TEST_F(PaintingFolders, WarnsAboutUnknownFieldsAndMaskColoursOfNoBlob) {
    json description = GoodDescription();
    description["title"] = "House";
    const fs::path folder = MakeGood("house", description);
    // Replaces the mask that MakeGood wrote with one that has the stray green pixel.
    Engine::ScreenCapture::WritePng(folder / "mask.png", MaskPixels(true), Width, Height);
    // The capture has to exist before the load, or the warnings would be logged before anything
    // counts them. The returned painting is dropped, as only the log matters here.
    Engine::LogCapture log;
    PaintingLoader(_root).Load("house");
    // Exactly one match is wanted, so a warning repeated within one load fails as well. The 13
    // transparent pixels of the mask match no blob either, yet the count in the next message stays
    // at 1.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "field \"title\""), 1u);
    // The green pixel belongs to no blob.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "1 colour(s) of mask.png match no blob"), 1u);
}

// One way to break a good folder. breakIt may change files, the description or both; it sets the
// description to null when it has dealt with painting.json itself and the test must not write it
// again.
struct BrokenCase {
    const char* name;
    std::function<void(const fs::path& folder, json& description)> breakIt;
    const char* file;     // the file the message must start with, relative to the folder
    const char* message;  // what the message must say after it
};

// GoogleTest finds this function by the argument's type and uses it when it prints a parameter.
// Without it, a failing case would be shown as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that is not parameterised itself, so SetUp,
// TearDown and MakeGood are shared with the plain tests.
class BrokenPainting : public PaintingFolders, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenPainting, IsRefusedWithOneLineNamingTheFileAndTheFault) {
    const BrokenCase& c = GetParam();
    json description = GoodDescription();
    const fs::path folder = MakeGood("broken");
    c.breakIt(folder, description);
    // Cases that change only the description rely on this write to reach the disk. The null check
    // matters where painting.json still exists in a broken form, such as a folder or malformed
    // text, which the write would otherwise hit or repair.
    if (fs::exists(folder / "painting.json") && !description.is_null()) {
        WriteText(folder / "painting.json", description.dump());
    }
    // Declared outside the try block because the second half compares its own message with this
    // one.
    std::string what;
    try {
        PaintingLoader(_root).Load("broken");
        FAIL() << "loaded a painting that breaks: " << c.message;
    } catch (const PaintingError& e) {
        what = e.what();
        // The message has to open with the full path of the faulty file, so a reader can tell
        // which of several paintings is meant.
        EXPECT_THAT(what, ::testing::StartsWith((folder / c.file).string() + ": "));
        EXPECT_THAT(what, HasSubstr(c.message));
        EXPECT_EQ(what.find('\n'), std::string::npos);
    }
    // On demand, the same line comes from the description or, for what needs the pictures, from the load.
    try {
        // A fault in the description throws here already, and the lines below are then skipped. A
        // fault that shows only in the pictures lets Describe pass and throws from Load, and one
        // handler takes both.
        std::unique_ptr<Painting> described = PaintingLoader(_root).Describe("broken");
        EXPECT_FALSE(described->IsLoaded());
        described->Load();
        FAIL() << "loaded on demand a painting that breaks: " << c.message;
    } catch (const PaintingError& e) {
        // Compares the whole message, so a fault must read the same whether the painting is loaded
        // at once or on demand.
        EXPECT_EQ(std::string(e.what()), what);
    }
}

void Remove(const fs::path& file) {
    fs::remove(file);
}

// Case names become part of the test names, so each must be unique and hold only letters, digits
// and underscores. Most cases change one field of the description and leave the writing to the
// test. In HashCodeWrapsFromUnsigned the number is 2^64 - 2147483648: squeezed into a signed
// 64-bit value it would turn into -2147483648, which fits 32 bits, so the range has to be checked
// before any such conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPainting,
    ::testing::Values(
        BrokenCase{"NoDescription",
                   [](const fs::path& f, json& d) {
                       Remove(f / "painting.json");
                       // Null tells the test to leave painting.json as this case has made it.
                       d = nullptr;
                   },
                   "painting.json", "no such file"},
        BrokenCase{"DescriptionIsAFolder",
                   [](const fs::path& f, json& d) {
                       // The file has to go first, since a directory cannot be created where a
                       // file of that name exists.
                       Remove(f / "painting.json");
                       fs::create_directory(f / "painting.json");
                       d = nullptr;
                   },
                   "painting.json", "not a regular file"},
        BrokenCase{"NotJson",
                   [](const fs::path& f, json& d) {
                       std::ofstream(f / "painting.json") << "{\"hashCode\": 1,\n";
                       d = nullptr;
                   },
                   "painting.json", "malformed JSON: parse error at line 2"},
        BrokenCase{"DeeplyNested",
                   [](const fs::path& f, json& d) {
                       // All brackets are on one line, so the one that goes past 64 levels is the
                       // 65th character, hence column 65.
                       std::ofstream(f / "painting.json") << std::string(100000, '[');
                       d = nullptr;
                   },
                   "painting.json", "nested deeper than 64 levels at line 1, column 65"},
        BrokenCase{"NumberBeyondADouble",
                   [](const fs::path& f, json& d) {
                       std::ofstream(f / "painting.json") << "{\"hashCode\": 1,\n \"blobs\": [1e400]}";
                       d = nullptr;
                   },
                   "painting.json", "number out of range at line 2, column 12: 1e400"},
        BrokenCase{"HashCodeWrapsFromUnsigned",
                   [](const fs::path&, json& d) { d["hashCode"] = 18446744071562067968ULL; }, "painting.json",
                   "field \"hashCode\": expected a 32-bit signed integer, got 18446744071562067968"},
        BrokenCase{"LongBehaviourShownShort",
                   [](const fs::path&, json& d) { d["behaviour"] = std::string(5000, 'x'); }, "painting.json",
                   "field \"behaviour\": \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is not a behaviour"},
        BrokenCase{"NoHashCode", [](const fs::path&, json& d) { d.erase("hashCode"); }, "painting.json",
                   "field \"hashCode\": missing"},
        BrokenCase{"HashCodeTooBig", [](const fs::path&, json& d) { d["hashCode"] = 4294967296LL; },
                   "painting.json", "field \"hashCode\": expected a 32-bit signed integer, got 4294967296"},
        BrokenCase{"UnknownBehaviour", [](const fs::path&, json& d) { d["behaviour"] = "Sideways"; },
                   "painting.json", "field \"behaviour\": \"Sideways\" is not a behaviour"},
        BrokenCase{"UnknownModifier",
                   [](const fs::path&, json& d) {
                       // Entries are counted from 0, so the unknown "Paint" is reported as entry
                       // 1.
                       d["modifiers"] = {"PaintBlob", "Paint"};
                   },
                   "painting.json", "field \"modifiers\": entry 1: \"Paint\" is not a modifier"},
        BrokenCase{"PaintBlobWithoutPalette", [](const fs::path&, json& d) { d["palette"] = json::array(); },
                   "painting.json", "field \"palette\": empty, but the modifiers pre-paint blobs"},
        BrokenCase{"BadPaletteColour", [](const fs::path&, json& d) { d["palette"][1] = "blue"; },
                   "painting.json", "field \"palette\": entry 1: \"blue\" is not a colour"},
        BrokenCase{"NoBlobs", [](const fs::path&, json& d) { d["blobs"] = json::array(); }, "painting.json",
                   "field \"blobs\": a painting needs at least one blob"},
        BrokenCase{"CentreOutside",
                   [](const fs::path&, json& d) {
                       // Only x is out of range here and only y in CentreBelow, so between them
                       // both axes and both ends are tried.
                       d["blobs"][1]["centerPosition"] = {1.5, 0.5};
                   },
                   "painting.json", "blob 1: centerPosition (1.5, 0.5) is outside the unit square"},
        BrokenCase{"CentreBelow",
                   [](const fs::path&, json& d) {
                       d["blobs"][0]["centerPosition"] = {0.5, -0.01};
                   },
                   "painting.json", "blob 0: centerPosition (0.5, -0.01) is outside the unit square"},
        BrokenCase{"CentreNotAPair",
                   [](const fs::path&, json& d) { d["blobs"][0]["centerPosition"] = {0.5}; }, "painting.json",
                   "blob 0: centerPosition [0.5] is not [x, y]"},
        BrokenCase{"ColourNotInMask",
                   [](const fs::path&, json& d) { d["blobs"][0]["maskColor"] = "#FFFF00FF"; },
                   "painting.json", "blob 0: maskColor #FFFF00FF does not appear in mask.png"},
        BrokenCase{"ColoursTooClose",
                   [](const fs::path&, json& d) { d["blobs"][1]["maskColor"] = "#FD0000FF"; },
                   "painting.json",
                   "blob 1: maskColor #FD0000FF is within the colour tolerance of blob 0's #FF0000FF"},
        BrokenCase{"TransparentBlob",
                   [](const fs::path&, json& d) { d["blobs"][1]["maskColor"] = "#0000FF00"; },
                   "painting.json", "blob 1: maskColor #0000FF00 has alpha 0"},
        BrokenCase{"ZeroRadius", [](const fs::path&, json& d) { d["blobs"][0]["radius"] = 0; },
                   "painting.json", "blob 0: radius 0 is not a positive number"},
        BrokenCase{"BlobWithoutColour", [](const fs::path&, json& d) { d["blobs"][1].erase("maskColor"); },
                   "painting.json", "blob 1: field \"maskColor\" missing"},
        BrokenCase{"NoMask", [](const fs::path& f, json&) { Remove(f / "mask.png"); }, "mask.png",
                   "missing or cannot be opened"},
        BrokenCase{"MaskNotAPng", [](const fs::path& f, json&) { std::ofstream(f / "mask.png") << "GIF89a"; },
                   "mask.png", "cannot be decoded as PNG"},
        BrokenCase{"NoOutline", [](const fs::path& f, json&) { Remove(f / "outline.png"); }, "outline.png",
                   "missing or cannot be opened"},
        BrokenCase{"EffectNotAPng", [](const fs::path& f, json&) { std::ofstream(f / "effect.png") << "x"; },
                   "effect.png", "cannot be decoded as PNG"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(PaintingFolders, AFolderThatIsNotThereIsRefused) {
    // The inner handler checks the text and throws again, because EXPECT_THROW by itself sees only
    // the type of the exception.
    EXPECT_THROW(
        {
            try {
                PaintingLoader(_root).Load("nowhere");
            } catch (const PaintingError& e) {
                EXPECT_THAT(e.what(), HasSubstr("nowhere: no such painting folder"));
                throw;
            }
        },
        PaintingError);
}

// Paintings stay inside the paintings folder: a name or a link that leads out of it is refused, naming the
// file it would have read. A link that stays inside is fine.
TEST_F(PaintingFolders, NamesAndLinksLeadingOutOfTheFolderAreRefused) {
    // The path of this sibling begins with the whole text of _root, so a check that compared plain
    // string prefixes would take it for a place inside. It is not below _root, so this test has to
    // delete it, before and after use.
    const fs::path outside = _root.string() + "-outside";
    fs::remove_all(outside);
    MakeGood("../" + outside.filename().string() + "/stolen");
    MakeGood("house");
    // "linked" is a link to a folder outside, "alias" one to a folder inside; only the second may
    // load.
    fs::create_directory_symlink(outside / "stolen", _root / "linked");
    fs::create_directory_symlink(_root / "house", _root / "alias");
    MakeGood("maskout");
    // A link cannot be created over an existing file, so the real mask is removed first. The
    // folder itself stays inside, and only one file in it leads out.
    fs::remove(_root / "maskout" / "mask.png");
    fs::create_symlink(outside / "stolen" / "mask.png", _root / "maskout" / "mask.png");
    struct Case {
        std::string name;
        std::string refused;  // what the message holds; empty: the painting loads
    };
    // An absolute name needs its own refusal: joining it to the root with the path operator would
    // drop the root and give the absolute path unchanged.
    for (const Case& c : {Case{"../" + outside.filename().string() + "/stolen", "steps out with \"..\""},
                          Case{(outside / "stolen").string(), "is absolute"},
                          Case{"linked", "linked: painting \"linked\" leads outside " + _root.string()},
                          Case{"maskout", (_root / "maskout" / "mask.png").string() + ": leads outside"},
                          Case{"alias", ""}}) {
        try {
            PaintingLoader(_root).Load(c.name);
            EXPECT_EQ(c.refused, "") << c.name << " was loaded";
        } catch (const PaintingError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.refused)) << c.name;
            // An empty text is found in every message, so the check above would pass if "alias"
            // were refused. This line catches that.
            EXPECT_NE(c.refused, "") << e.what();
        }
    }
    // The loop uses only EXPECT checks, so a failed one still reaches this clean-up.
    fs::remove_all(outside);
}

// What the config names is the config's to mend: the message names its file and field, then the folder.
TEST_F(PaintingFolders, AConfiguredPaintingThatIsNotThereNamesTheConfigField) {
    MakeGood("house");
    // The second argument is the label that the expected message starts with; the text itself is
    // given inline.
    const Configs::PaintingsConfig config = Configs::PaintingsConfig::Parse(
        R"({"paintings": ["house", "gone"], "paintTime": 0.6, "canvas": "C", "noiseTexture": "N", "creatives": []})",
        "PaintingsConfig.json");
    try {
        PaintingLoader(_root).LoadAll(config);
        FAIL() << "a missing painting folder was accepted";
    } catch (const PaintingError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "PaintingsConfig.json: field \"paintings\": painting \"gone\": no painting folder " +
                      (_root / "gone").string());
    }
}

TEST_F(PaintingFolders, LoadsTheConfiguredPaintingsInOrder) {
    json second = GoodDescription();
    // Without a hash code of its own, "sun" would be refused as a duplicate of "house".
    second["hashCode"] = 7;
    MakeGood("house");
    MakeGood("sun", second);
    // "sun" is listed first although its folder was made second and sorts later, so the order
    // checked below can come only from the config.
    const Configs::PaintingsConfig config = Configs::PaintingsConfig::Parse(
        R"({"paintings": ["sun", "house"], "paintTime": 0.6, "canvas": "C", "noiseTexture": "N", "creatives": []})",
        "PaintingsConfig.json");

    std::vector<std::unique_ptr<Painting>> paintings = PaintingLoader(_root).LoadAll(config);
    ASSERT_EQ(paintings.size(), 2u);
    EXPECT_EQ(paintings[0]->HashCode(), 7);
    EXPECT_EQ(paintings[1]->HashCode(), -1214232103);
}

TEST_F(PaintingFolders, TwoPaintingsWithOneHashCodeAreRefused) {
    MakeGood("house");
    MakeGood("copy");
    const std::vector<std::string> names = {"house", "copy"};
    try {
        PaintingLoader(_root).LoadAll(names);
        FAIL() << "two paintings share a hash code";
    } catch (const PaintingError& e) {
        // The later painting in the list gets the blame, and the one that had the number first is
        // named at the end.
        EXPECT_EQ(std::string(e.what()), (_root / "copy" / "painting.json").string() +
                                             ": field \"hashCode\": -1214232103 is already the hash code of "
                                             "painting \"house\"");
    }
}

}  // namespace

namespace {

TEST_F(PaintingFolders, APaintingWhoseMaskSizeDiffersFromTheFirstIsRefused) {
    MakeGood("house");
    json description = GoodDescription();
    // A different hash code keeps the duplicate check from refusing the painting before the mask
    // size is compared.
    description["hashCode"] = 5;
    const fs::path wide = MakeGood("wide", description);
    // The same regions on a mask twice as wide.
    std::vector<Color32> pixels;
    // Writing each pixel twice stretches every row from 8 to 16 pixels and keeps the row order, so
    // 48 pixels become 96 and both blob colours are still present.
    for (const Color32& p : MaskPixels()) {
        pixels.push_back(p);
        pixels.push_back(p);
    }
    Engine::ScreenCapture::WritePng(wide / "mask.png", pixels, Width * 2, Height);
    const std::vector<std::string> names = {"house", "wide"};
    std::string what;
    try {
        PaintingLoader(_root).LoadAll(names);
        FAIL() << "a 16x6 mask after an 8x6 one";
    } catch (const PaintingError& e) {
        what = e.what();
        EXPECT_THAT(what, HasSubstr((wide / "mask.png").string() + ": 16x6 pixels"));
        EXPECT_THAT(what, HasSubstr("\"house\") is 8x6"));
    }
    // Described, both pass; the wide one fails its load, once the first has set the size.
    std::vector<std::unique_ptr<Painting>> described = PaintingLoader(_root).DescribeAll(names);
    ASSERT_EQ(described.size(), 2u);
    EXPECT_FALSE(described[1]->IsLoaded());
    // The order matters: this load sets the size that the wide mask is then measured against.
    described[0]->Load();
    try {
        described[1]->Load();
        FAIL() << "loaded a 16x6 mask after an 8x6 one";
    } catch (const PaintingError& e) {
        EXPECT_EQ(std::string(e.what()), what);
    }
}

TEST_F(PaintingFolders, DescribingReadsNoPicturesAndStillRefusesASharedHashCode) {
    MakeGood("house");
    MakeGood("copy");
    fs::remove(_root / "house" / "outline.png");  // found missing only when the pictures load
    const std::vector<std::string> names = {"house", "copy"};
    // Only the type is checked here. The call with "house" alone passes despite its missing
    // outline, so the refusal of the pair comes from the shared hash code and not from a picture.
    EXPECT_THROW(PaintingLoader(_root).DescribeAll(names), PaintingError);
    const std::vector<std::string> one = {"house"};
    std::vector<std::unique_ptr<Painting>> described = PaintingLoader(_root).DescribeAll(one);
    EXPECT_EQ(described[0]->HashCode(), -1214232103);
    EXPECT_THAT([&] { described[0]->Load(); },
                ::testing::ThrowsMessage<PaintingError>(HasSubstr((_root / "house" / "outline.png").string())));
}

}  // namespace
