/*
 * Runs the painting importer end to end and checks what it writes: an SVG is imported into a
 * temporary folder, PaintingLoader reads that folder back as the game's Painting, and the blobs,
 * mask, palette and metadata are compared with sizes worked out from the drawing. The PaintImport
 * fixture owns the temporary folder, and the parameterised fixtures build on it, one for drawings
 * and arguments that must be refused, one for drawings that import with a warning. Some tests call
 * the importer directly and read its ImportReport, others go through CommandLine::Run and judge
 * the exit code and the two output streams. The SVG screening and the colour difference formula
 * are also tested on their own, without the fixture.
 */
#include "tools/paint-import/PaintingImporter.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/render/Color32.h"
#include "foundation/ConfigLoader.h"
#include "foundation/Utils.h"
#include "game/paintings/PaintingLoader.h"
#include "tools/paint-import/CommandLine.h"
#include "tools/paint-import/ImportError.h"
#include "tools/paint-import/PaintingChecks.h"
#include "tools/paint-import/SvgScreen.h"

namespace {

namespace fs = std::filesystem;
using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;
using CoreMechanic::Paintings::PaintingLoader;
using Engine::Color32;
using ::testing::HasSubstr;
using Tools::PaintImport::ImportOptions;
using Tools::PaintImport::ImportReport;
using Tools::PaintImport::PaintingImporter;

const fs::path SvgDir = fs::path(PD_TEST_DATA_DIR) / "svg";

// Packs a colour into one integer, red in the top byte and alpha in the lowest, so that it can go
// in a std::set; #E8705AFF becomes 0xE8705AFF. Colours are rounded to 8 bits a channel first, so
// two floats that land on the same byte values count as the same colour.
uint32_t Key(const Engine::Color& c) {
    const Color32 q = Color32::FromColor(c);
    return (uint32_t{q.r} << 24) | (uint32_t{q.g} << 16) | (uint32_t{q.b} << 8) | q.a;
}

// One pixel of a PNG file, (x, y) from the top-left.
Color32 PngPixel(const fs::path& file, int x, int y) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument makes stb_image expand the file to four channels whatever it holds, which
    // is why the offset below steps by 4 and not by the channel count.
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    // A failed load or a position past the right or bottom edge is reported as a test failure and
    // gives a default colour, so the caller's own comparison still runs without reading past the
    // buffer.
    if (pixels == nullptr || x >= w || y >= h) {
        ADD_FAILURE() << file << " cannot be read at " << x << ", " << y;
        stbi_image_free(pixels);
        return {};
    }
    // Rows lie one after another from the top. The cast comes before the multiplication so that
    // the offset is computed in size_t and not in int.
    const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
    // The bytes are copied out before the buffer is freed, since p points into it.
    const Color32 color(p[0], p[1], p[2], p[3]);
    stbi_image_free(pixels);
    return color;
}

// Gives each test an output folder of its own and clears it before and after. The folder is only
// named here and not created, so a test can tell from its contents whether the importer wrote
// anything.
class PaintImport : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        // Parameterised tests have names such as FailsWithOneLineAndExitTwo/NoFills. Left in, the
        // slash would make the output a folder inside another one, and the .svg files written
        // beside it would have no parent folder.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps apart test processes that run at the same time, and the test name
        // keeps apart the tests within one process.
        _out = fs::temp_directory_path() / ("pd-paint-import-" + std::to_string(::getpid()) + "-" + name);
        // Process ids are reused, so a folder left by an interrupted run could otherwise be taken
        // for this test's output.
        fs::remove_all(_out);
    }
    void TearDown() override { fs::remove_all(_out); }

    // Imports a fixture drawing into _out. The width argument replaces whatever options.width
    // held; the options are a copy, so a caller can change its own and import again.
    ImportReport Import(const char* svg, int width, ImportOptions options = {}) {
        options.width = width;
        return PaintingImporter::Import(SvgDir / svg, _out, options);
    }

    // Every mask pixel is a blob's colour exactly or transparent black; returns the colours seen.
    static std::set<uint32_t> CheckFlat(const Painting& painting) {
        // The allowed colours come from the blobs and not from the palette, because blobs that
        // share a palette colour have mask colours of their own.
        std::set<uint32_t> blobColors;
        for (const auto& blob : painting.Blobs()) {
            blobColors.insert(Key(blob.MaskColor()));
        }
        std::set<uint32_t> seen;
        const Engine::Texture2D& mask = painting.MaskTexture();
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                const Engine::Color c = mask.GetPixel(x, y);
                // Zero alpha alone is not enough: a transparent pixel that still carries red,
                // green or blue fails too.
                if (c.a == 0.0f) {
                    EXPECT_EQ(c, Engine::Color::Clear()) << "at " << x << ", " << y;
                    continue;
                }
                EXPECT_TRUE(blobColors.contains(Key(c))) << "stray mask colour at " << x << ", " << y;
                seen.insert(Key(c));
            }
        }
        // Callers compare this set with the palette or check its size, which also proves that each
        // blob colour they expect really occurs in the mask and is not just listed.
        return seen;
    }

    // The importer's output folder. Tests that write their own drawing append ".svg" to this path,
    // which puts the file beside the folder and not in it.
    fs::path _out;
};

// 400 x 300: two squares of side 160 and a circle of radius 50 under 10-pixel lines, a dot of radius 14.
TEST_F(PaintImport, ShapesBecomeFlatBlobsAtTheirInscribedCentres) {
    const ImportReport report = Import("squares-and-circle.svg", 400);
    EXPECT_EQ(report.height, 300);

    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(_out);
    ASSERT_EQ(painting->Blobs().size(), 3u);
    EXPECT_EQ(painting->MaskSize(), glm::ivec2(400, 300));

    // The lines take 5 pixels off each side of a shape.
    struct Expected {
        const char* color;
        float x, y, radius;  // pixels, top row first
    };
    // A square of side 160 leaves 160 / 2 - 5 = 75 as inscribed radius and the circle leaves 50 -
    // 5 = 45. The order matters, since entry i is compared with blob i: the upper row from left to
    // right, then the circle below.
    const Expected expected[] = {
        {"#E8705AFF", 100, 100, 75}, {"#5A9BE8FF", 300, 100, 75}, {"#F2C94CFF", 200, 240, 45}};
    for (size_t i = 0; i < 3; ++i) {
        const auto& blob = painting->Blobs()[i];
        Engine::Color color;
        ASSERT_TRUE(Configs::ConfigLoader::ParseHexColor(expected[i].color, color));
        EXPECT_EQ(blob.MaskColor(), color) << "blob " << i;
        // Centres are stored as fractions of the mask size while radii are in pixels, so only the
        // centre and its tolerance of 1.5 pixels are divided by the width.
        EXPECT_NEAR(blob.CenterPosition().x, expected[i].x / 400.0f, 1.5f / 400.0f) << "blob " << i;
        // Blob positions count upwards from the bottom, the table counts down from the top. The
        // first square at 100 of 300 is therefore expected at 1 - 100 / 300, about 0.667.
        EXPECT_NEAR(blob.CenterPosition().y, 1.0f - expected[i].y / 300.0f, 1.5f / 300.0f) << "blob " << i;
        EXPECT_NEAR(blob.Radius(), expected[i].radius, 1.5f) << "blob " << i;
        // The centre, sampled as tap resolution samples, lies in the blob's own colour.
        EXPECT_EQ(painting->MaskTexture().GetPixelBilinear(blob.CenterPosition().x, blob.CenterPosition().y),
                  blob.MaskColor())
            << "blob " << i;
    }
    // 160 less 5 on either side leaves a square of 150 x 150. The tolerance of 150 * 4 allows for
    // one pixel of error along all four edges.
    EXPECT_NEAR(painting->Blobs()[0].AreaSize(), 150.0f * 150.0f, 150.0f * 4);

    // Palette: the distinct fills, in reading order; no mask pixel outside it.
    ASSERT_EQ(painting->ActivePalette().size(), 3u);
    std::set<uint32_t> palette;
    for (const auto& c : painting->ActivePalette()) {
        palette.insert(Key(c));
    }
    // Equality works in both directions here: no mask colour is missing from the palette, and no
    // palette colour is missing from the mask. It holds because the three fills differ and none
    // had to be nudged.
    EXPECT_EQ(CheckFlat(*painting), palette);
    EXPECT_EQ(painting->Behaviour(), BehaviourOverrides::Default);
    EXPECT_TRUE(painting->Modifiers().empty());
}

// The dot of radius 14 has only 14 - 5 = 9 pixels left inside its line. It must vanish as a blob
// and still be drawn, so both the mask and outline.png are examined.
TEST_F(PaintImport, RegionsTooSmallToTapGoToTheLines) {
    const ImportReport report = Import("squares-and-circle.svg", 400);
    ASSERT_EQ(report.merged.size(), 1u);
    EXPECT_EQ(report.merged[0].fill, Color32(0x7B, 0xC4, 0x7F, 255));
    // Centres in the report are in pixels from the top-left, unlike those of the loaded blobs,
    // which are fractions from the bottom.
    EXPECT_NEAR(report.merged[0].center.x, 360.0f, 1.5f);
    EXPECT_NEAR(report.merged[0].center.y, 260.0f, 1.5f);

    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(_out);
    // The dot's middle (360, 260 from the top) is no region in the mask...
    EXPECT_EQ(painting->MaskTexture().GetPixel(360, 300 - 1 - 260), Engine::Color::Clear());
    // ...and keeps its colour in the line drawing, ringed by its own line.
    EXPECT_EQ(PngPixel(_out / "outline.png", 360, 260), Color32(0x7B, 0xC4, 0x7F, 255));
    // The dot's line is centred on radius 14 and 10 wide, so it covers distances 9 to 19 from the
    // middle; 13 pixels up is well within it.
    EXPECT_EQ(PngPixel(_out / "outline.png", 360, 260 - 13).a, 255);
    // A region's inside stays clear in the line drawing.
    EXPECT_EQ(PngPixel(_out / "outline.png", 100, 100).a, 0);

    // A larger minimum takes the circle too.
    fs::remove_all(_out);
    // The minimum of 50 lies between the circle's 45 and the squares' 75, so the circle joins the
    // dot among the merged regions and only the squares remain.
    ImportOptions options;
    options.minRadius = 50.0f;
    const ImportReport stricter = Import("squares-and-circle.svg", 400, options);
    EXPECT_EQ(stricter.blobs.size(), 2u);
    EXPECT_EQ(stricter.merged.size(), 2u);
    EXPECT_EQ(stricter.palette.size(), 2u);  // a colour no blob has is no dude's colour
    EXPECT_EQ(PaintingLoader::LoadFolder(_out)->Blobs().size(), 2u);
}

// Blobs are told apart by mask colour, so three squares of practically one fill need three colours
// while the palette keeps one. The importer first joins the two near-equal fills, then shifts the
// colours of all squares but one.
TEST_F(PaintImport, RepeatedFillColoursAreNudgedApartBeyondTheTolerance) {
    // Three squares: two of one fill, one of a fill 1/255 away from it.
    ImportOptions options;
    options.minRadius = 20.0f;
    const ImportReport report = Import("repeated-colours.svg", 300, options);
    // Of three squares sharing the joined fill one keeps it, which leaves two to nudge.
    EXPECT_EQ(report.nudged.size(), 2u);
    EXPECT_EQ(report.joinedFills.size(), 1u);

    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(_out);
    ASSERT_EQ(painting->Blobs().size(), 3u);
    ASSERT_EQ(painting->ActivePalette().size(), 1u);
    const Engine::Color target = painting->ActivePalette()[0];
    // One square keeps the colour itself (so PaintBlob finds it); the others differ beyond the tolerance.
    int exact = 0;
    for (size_t i = 0; i < 3; ++i) {
        const Engine::Color a = painting->Blobs()[i].MaskColor();
        exact += a == target ? 1 : 0;
        for (size_t j = i + 1; j < 3; ++j) {
            // Tools::Utils::Compare is a comparison with a tolerance. Plain inequality would pass
            // for colours that it still treats as equal, so each pair is put through Compare.
            EXPECT_FALSE(Tools::Utils::Compare(a, painting->Blobs()[j].MaskColor())) << i << " and " << j;
        }
        if (a != target) {
            EXPECT_FALSE(Tools::Utils::Compare(a, target)) << "blob " << i;
            // The three channel differences are added up, so 0.05 means at most 12 steps of 1/255
            // in total, not per channel.
            EXPECT_LT(std::abs(a.r - target.r) + std::abs(a.g - target.g) + std::abs(a.b - target.b), 0.05f)
                << "a nudge stays close to the drawn colour";
        }
    }
    EXPECT_EQ(exact, 1);
    // Three blobs over a palette of one colour still give three distinct colours in the mask, so
    // no nudge was lost in rounding to 8 bits.
    EXPECT_EQ(CheckFlat(*painting).size(), 3u);
}

TEST_F(PaintImport, SeamsBetweenFillsWithoutALineLeaveNoThirdColour) {
    // Two triangles meet on a diagonal without a line; the square elsewhere has about their blended colour,
    // which the antialiased seam pixels would otherwise snap to.
    const ImportReport report = Import("diagonal-seam.svg", 500);
    // Shows that the drawing really produced stray seam pieces to clean up; without any, the
    // checks below would prove nothing about seams.
    EXPECT_GT(report.slivers, 0);
    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(_out);
    // The blobs are read by index below, the corner triangle as 0 and the square as 2, so a wrong
    // count has to stop the test here.
    ASSERT_EQ(painting->Blobs().size(), 3u);
    CheckFlat(*painting);
    // The triangle in the top-left corner: legs of 300, inscribed radius (600 - 300 * sqrt 2) / 2.
    const auto& corner = painting->Blobs()[0];
    // For legs of 300 the hypotenuse is about 424.3, which gives (600 - 424.3) / 2 = 87.9. The
    // inscribed circle touches both legs, so its centre is the same 87.9 from the left and from
    // the top.
    EXPECT_NEAR(corner.Radius(), 87.9f, 1.5f);
    EXPECT_NEAR(corner.CenterPosition().x, 87.9f / 500.0f, 2.0f / 500.0f);
    EXPECT_NEAR(corner.CenterPosition().y, 1.0f - 87.9f / 300.0f, 2.0f / 300.0f);
    // The square's blob is the square, not a line of seam pixels.
    EXPECT_NEAR(painting->Blobs()[2].AreaSize(), 130.0f * 130.0f, 130.0f * 4);
}

// The first import leaves hash, behaviour and modifiers unset, so the values come from the
// drawing's own metadata. The second sets all three in ImportOptions, the same struct the importer
// receives everywhere, and each must replace the metadata.
TEST_F(PaintImport, MetadataSetsBehaviourModifiersAndHashAndTheCommandLineWins) {
    ImportOptions options;
    options.minRadius = 20.0f;
    Import("repeated-colours.svg", 300, options);
    std::unique_ptr<Painting> fromMetadata = PaintingLoader::LoadFolder(_out);
    EXPECT_EQ(fromMetadata->HashCode(), -42);
    EXPECT_EQ(fromMetadata->Behaviour(), BehaviourOverrides::Patrol);
    EXPECT_EQ(fromMetadata->Modifiers(), (std::vector<Modifier>{Modifier::PaintBlob, Modifier::None}));

    options.hashCode = 7;
    options.behaviour = "DefaultNoBombs";
    // An empty list that was set explicitly counts as a choice: it clears the drawing's modifiers
    // and does not fall back to them.
    options.modifiers = std::vector<std::string>{};
    // Writes into the folder that still holds the first import, so this also shows that a second
    // import replaces the earlier result.
    Import("repeated-colours.svg", 300, options);
    std::unique_ptr<Painting> overridden = PaintingLoader::LoadFolder(_out);
    EXPECT_EQ(overridden->HashCode(), 7);
    EXPECT_EQ(overridden->Behaviour(), BehaviourOverrides::DefaultNoBombs);
    EXPECT_TRUE(overridden->Modifiers().empty());
}

TEST_F(PaintImport, AMissingHashCodeComesFromTheFileNameStably) {
    // FNV-1a reference values.
    EXPECT_EQ(PaintingImporter::HashFromName(""), static_cast<int32_t>(0x811c9dc5u));
    // The casts keep the 32 bits and read them as signed, because a painting's hash code is an
    // int32_t; values from 0x80000000 up turn negative.
    EXPECT_EQ(PaintingImporter::HashFromName("a"), static_cast<int32_t>(0xe40c292cu));
    EXPECT_EQ(PaintingImporter::HashFromName("foobar"), static_cast<int32_t>(0xbf9cf968u));

    const ImportReport first = Import("squares-and-circle.svg", 400);
    EXPECT_TRUE(first.hashFromName);
    // The name that is hashed is the file name without folder or extension, so moving a drawing
    // keeps its code and renaming it changes the code.
    EXPECT_EQ(first.hashCode, PaintingImporter::HashFromName("squares-and-circle"));
    EXPECT_EQ(PaintingLoader::LoadFolder(_out)->HashCode(), first.hashCode);
    EXPECT_NE(PaintingImporter::HashFromName("diagonal-seam"), first.hashCode);
}

TEST_F(PaintImport, TheCommandLineImportsAndPrintsWhatItMade) {
    const std::string svg = (SvgDir / "squares-and-circle.svg").string();
    const std::string out = _out.string();
    // Twelve entries, the count handed to Run below. The last value starts with a dash and must
    // still be read as the value of --hash, not as another option.
    const char* argv[] = {"paint-import", svg.c_str(),           "--out",       out.c_str(), "--width", "400",
                          "--behaviour",  "TutorialWarpAndWave", "--modifiers", "PaintBlob", "--hash",  "-5"};
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    // A failed run leaves no painting to load, so the test stops here and shows the error text.
    ASSERT_EQ(Tools::PaintImport::CommandLine::Run(12, argv, stdoutText, stderrText), 0) << stderrText.str();
    // The dot too small to be a region is the only warning: its colour goes into the lines.
    EXPECT_THAT(stderrText.str(),
                ::testing::MatchesRegex("paint-import: warning: squares-and-circle: a fill of "
                                        "#7BC47F at \\(360, 260\\) px is too small[^\n]*\n"));
    EXPECT_THAT(stdoutText.str(), HasSubstr("regions 3:"));
    EXPECT_THAT(stdoutText.str(), HasSubstr("regions merged into the lines 1:"));
    EXPECT_THAT(stdoutText.str(), HasSubstr("#7BC47FFF at (360, 260) px"));

    std::unique_ptr<Painting> painting = PaintingLoader::LoadFolder(_out);
    EXPECT_EQ(painting->HashCode(), -5);
    EXPECT_EQ(painting->Behaviour(), BehaviourOverrides::TutorialWarpAndWave);
    EXPECT_EQ(painting->Modifiers(), std::vector<Modifier>{Modifier::PaintBlob});
}

// The XML around the shapes that drawing editors write (doctype, metadata, stylesheet, <use>, clip paths,
// entities) passes the importer's screening of what it hands to the SVG library.
TEST_F(PaintImport, AnEditorsDrawingWithItsExtrasImports) {
    const ImportReport report = Import("editor-drawing.svg", 400);
    EXPECT_EQ(report.blobs.size(), 3u);
    EXPECT_EQ(report.palette,
              (std::vector<Color32>{Color32(0xE8, 0x70, 0x5A, 255), Color32(0x5A, 0x9B, 0xE8, 255),
                                    Color32(0xF2, 0xC9, 0x4C, 255)}));
}

// Builds the long or deeply nested drawings for the limit tests; zero times gives an empty string.
std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A 10 x 10 drawing of one red square that imports, with `body` after the square.
std::string Drawing(const std::string& body) {
    // The svg root and the red square already use one level of nesting and two drawn elements,
    // which the limit tests have to count in. The square also ensures that a refused drawing is
    // not refused for having no fills.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )svg"
           R"svg(viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/>)svg" +
           body + "</svg>";
}

// Exactly at each limit the screening lets a drawing through.
TEST(SvgScreen, TakesADrawingAtItsLimits) {
    using Tools::PaintImport::SvgLimits;
    // Each drawing lands on a limit and not past it. MaxDepth - 1 groups plus the root make
    // MaxDepth levels, and MaxDrawnElements - 2 paths plus the root and the square make the full
    // count. The last one uses coordinates of exactly 100000, also in exponent form, and a stretch
    // of 100 * 100 = 10000.
    const std::string cases[] = {
        Drawing(Repeat("<g>", SvgLimits::MaxDepth - 1) + Repeat("</g>", SvgLimits::MaxDepth - 1)),
        Drawing(Repeat("<path/>", SvgLimits::MaxDrawnElements - 2)),
        Drawing(R"svg(<path d="M-100000 0 L100000 1e5" transform="scale(100) matrix(100 0 0 1 0 0)"/>)svg"),
    };
    for (const std::string& text : cases) {
        // Only the start of the text is shown on failure, since the drawing with the most elements
        // is well over 100000 characters long.
        EXPECT_NO_THROW(Tools::PaintImport::ScreenSvg("drawing.svg", text)) << text.substr(0, 200);
    }
}

struct RefusedCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters GoogleTest accepts there.
    const char* name;
    std::string input;               // an SVG fixture name, or text written to a temporary file
    std::vector<std::string> extra;  // arguments after the input and --out
    // A part of the error text, not the whole of it. It names the reason, so a drawing refused for
    // some other cause fails the test.
    const char* message;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter;
// otherwise it would print the struct as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedImport : public PaintImport, public ::testing::WithParamInterface<RefusedCase> {};

// The contract for a refused import: exit code 2, exactly one line on the error stream with the
// expected reason, and no painting.json. The checks are EXPECT and not ASSERT, so the temporary
// drawing is removed at the end even when one of them fails.
TEST_P(RefusedImport, FailsWithOneLineAndExitTwo) {
    const RefusedCase& c = GetParam();
    fs::path input = SvgDir / c.input;
    // Input that starts with "<" is written out as it stands. The "text:" prefix marks content
    // that does not look like XML and is cut off before writing; anything else stays a file name
    // in the fixture folder.
    if (c.input.starts_with("<") || c.input.starts_with("text:")) {
        fs::create_directories(_out.parent_path());
        input = _out.string() + ".svg";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the importer opens it.
        std::ofstream(input) << (c.input.starts_with("text:") ? c.input.substr(5) : c.input);
    }
    std::vector<std::string> args = {"paint-import", input.string(), "--out", _out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // These pointers refer to the strings in args, so args has to be complete before this loop and
    // stay unchanged until Run returns.
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    EXPECT_EQ(Tools::PaintImport::CommandLine::Run(static_cast<int>(argv.size()), argv.data(), stdoutText,
                                                   stderrText),
              2);
    const std::string err = stderrText.str();
    EXPECT_THAT(err, HasSubstr(c.message));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(_out / "painting.json"));
    // For fixture inputs there is no such file, and remove then just returns false.
    fs::remove(_out.string() + ".svg");
}

// Cases for the limits go just past them. Sixty-four groups plus the root are 65 levels. In
// TooDeepByReference neither part is too deep as written, but 30 groups around the reference and
// 40 inside its target add up to more than 64. Five scales of 10 multiply to 100000, and a skew of
// 89.9999 degrees shears by its tangent, over 500000. ManyLayers holds only 4000 translucent
// squares, so each must count as several drawn elements to pass 20000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImport,
    ::testing::Values(
        RefusedCase{"NoFills", "lines-only.svg", {}, "lines-only.svg: has no filled shapes"},
        RefusedCase{"Missing", "no-such-drawing.svg", {}, "no-such-drawing.svg: cannot be opened"},
        RefusedCase{"NotSvg", "text:this is not a drawing", {}, "cannot be read as SVG"},
        RefusedCase{"ZeroSize",
                    R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)",
                    {},
                    "has no size"},
        RefusedCase{
            "AllTooSmall", "squares-and-circle.svg", {"--width", "100"}, "no region is big enough to tap"},
        RefusedCase{"BadBehaviour",
                    "squares-and-circle.svg",
                    {"--behaviour", "Bounce"},
                    "--behaviour \"Bounce\" is not a behaviour"},
        RefusedCase{
            "BadMetadata",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-modifiers="PaintBlob,Wash"><rect width="10" height="10" fill="red"/></svg>)",
            {},
            "data-modifiers \"Wash\" is not a modifier"},
        RefusedCase{
            "BadHashMetadata",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-hash="12ab"><rect width="10" height="10" fill="red"/></svg>)",
            {},
            "data-hash \"12ab\" is not a 32-bit signed integer"},
        RefusedCase{"WidthTooSmall", "squares-and-circle.svg", {"--width", "0"}, "--width 0 is outside"},
        RefusedCase{"UnknownOption", "squares-and-circle.svg", {"--colour", "red"}, "paint-import: "},
        // What the SVG library would abort on or spend minutes over is refused before it sees it.
        RefusedCase{"Text", Drawing(R"svg(<text y="5" font-size="1e9">A</text>)svg"), {}, "has <text>"},
        RefusedCase{"NestedUse",
                    "nested-use.svg",
                    {},
                    "nested-use.svg: draws more than 20000 elements once its references are followed"},
        RefusedCase{
            "ReferenceLoop", Drawing(R"svg(<g id="a"><use href="#a"/></g>)svg"), {}, "a reference loop"},
        RefusedCase{"TooDeep", Drawing(Repeat("<g>", 64) + Repeat("</g>", 64)), {}, "more than 64 deep"},
        RefusedCase{
            "TooDeepByReference",
            Drawing(R"svg(<g id="deep">)svg" + Repeat("<g>", 40) + Repeat("</g>", 40) + R"svg(</g>)svg" +
                    Repeat("<g>", 30) + R"svg(<use href="#deep"/>)svg" + Repeat("</g>", 30)),
            {},
            "more than 64 deep once its references are followed"},
        RefusedCase{"Mask",
                    Drawing(R"svg(<mask id="m"><rect width="10" height="10" fill="white"/></mask>)svg"),
                    {},
                    "has <mask>"},
        RefusedCase{
            "ManyLayers",
            Drawing(Repeat(R"svg(<rect width="10" height="10" fill="blue" opacity="0.5"/>)svg", 4000)),
            {},
            "draws more than 20000 elements once its references are followed"},
        RefusedCase{"TooManyElements", Drawing(Repeat("<path/>", 20000)), {}, "more than 20000 elements"},
        RefusedCase{"HugeNumber",
                    Drawing(R"svg(<rect width="1e9" height="1" fill="blue"/>)svg"),
                    {},
                    "<rect> width holds 1e9, beyond the importer's limit of 100000"},
        RefusedCase{"HugeNumberInStyle",
                    Drawing(R"svg(<g style="stroke: black; stroke-width: 123456789px"/>)svg"),
                    {},
                    "stroke-width holds 123456789"},
        RefusedCase{"NestedScales",
                    Drawing(Repeat(R"svg(<g transform="rotate(5) scale(10)">)svg", 5) + Repeat("</g>", 5)),
                    {},
                    "stretches its shapes more than 10000 times"},
        RefusedCase{"Skew", Drawing(R"svg(<g transform="skewX(89.9999)"/>)svg"), {}, "stretches its shapes"},
        RefusedCase{
            "ExternalUse", Drawing(R"svg(<use href="other.svg#a"/>)svg"), {}, "links to something outside"},
        RefusedCase{"ExternalFill",
                    Drawing(R"svg(<rect width="1" height="1" fill="url(file:///x#a)"/>)svg"),
                    {},
                    "fill refers to something outside the drawing"},
        RefusedCase{"Entities",
                    R"svg(<!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">]>)svg" + Drawing(""),
                    {},
                    "declares a document type of its own"},
        RefusedCase{"Image",
                    Drawing(R"svg(<image href="data:image/png;base64,AAAA" width="1" height="1"/>)svg"),
                    {},
                    "has <image>"},
        RefusedCase{"Filter",
                    Drawing(R"svg(<rect width="5" height="5" style="filter:blur(900px)"/>)svg"),
                    {},
                    "has a filter"},
        RefusedCase{"StylesheetImport",
                    Drawing(R"svg(<style>@import url(other.css); rect { fill: red }</style>)svg"),
                    {},
                    "stylesheet with @-rules"},
        RefusedCase{"Compressed", "text:\x1f\x8b\x08 compressed", {}, "is compressed (svgz)"},
        RefusedCase{"TooLarge",
                    Drawing("<!--" + std::string(4 << 20, ' ') + "-->"),
                    {},
                    "bytes, more than the 4194304 a drawing may have"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// CIEDE2000 against published reference pairs (Sharma, Wu and Dalal's test data).
TEST(PaintingChecks, DeltaE2000MatchesTheReferencePairs) {
    using Tools::PaintImport::DeltaE2000;
    using Tools::PaintImport::Lab;
    struct Pair {
        Lab x, y;
        double expected;
    };
    const Pair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, -0.001, 2.49}, {50.0, 0.0011, -2.49}, 4.7461},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        // The reference values have four decimals, hence the tolerance of 1e-4. Both orders are
        // tried because the difference must not depend on which colour comes first.
        EXPECT_NEAR(DeltaE2000(p.x, p.y), p.expected, 1e-4);
        EXPECT_NEAR(DeltaE2000(p.y, p.x), p.expected, 1e-4);
    }
    const Lab white = Lab::FromSrgb(Color32(255, 255, 255));
    // White has full lightness and no colour of its own, which checks the conversion from sRGB
    // separately from the difference formula.
    EXPECT_NEAR(white.l, 100.0, 0.01);
    EXPECT_NEAR(white.Chroma(), 0.0, 0.01);
}

// One drawing for the warning tests. The extra shapes go inside the group of CheckedDrawing, so
// they take on its dark line of width 10 unless they set a stroke themselves. A circle of radius
// 58 thus keeps 53 pixels inside its line, 106 across, which is the region reported as 5.9 mm.
struct WarningCase {
    const char* name;
    std::string extra;    // shapes drawn over the clean picture
    const char* message;  // the one warning expected, or "" for none
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

// A 1024-unit square: a blue ground and a big red circle, lined in one dark colour. Nothing to warn about.
std::string CheckedDrawing(const std::string& extra) {
    // The lines and both fills are chosen to give no warning, so whatever a test finds comes from
    // the shapes in extra. The drawing is 1024 units wide, and the pixel positions in the expected
    // messages equal its units.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)svg"
           R"svg(<g stroke="#3B3049" stroke-width="10" stroke-linejoin="round">)svg"
           R"svg(<rect x="10" y="10" width="1004" height="1004" fill="#7FB8E6"/>)svg"
           R"svg(<circle cx="300" cy="300" r="200" fill="#E98A7E"/>)svg" +
           extra + "</g></svg>";
}

class ImportWarnings : public PaintImport, public ::testing::WithParamInterface<WarningCase> {};

// Warnings do not stop an import, so the report is read directly. A case expects either no warning
// or exactly one, which also catches a shape that sets off a second check by accident.
TEST_P(ImportWarnings, EachProblemGetsOneLineNamingThePaintingAndTheRegion) {
    const WarningCase& c = GetParam();
    fs::create_directories(_out.parent_path());
    // The importer takes the painting's name from this file, so its stem is what the warning has
    // to start with.
    const fs::path svg = _out.parent_path() / ("pd-checked-" + std::to_string(::getpid()) + ".svg");
    std::ofstream(svg) << CheckedDrawing(c.extra);
    const ImportReport report = PaintingImporter::Import(svg, _out, ImportOptions{});
    // Removed before the first check, because the early return and the ASSERT below would both
    // skip a later removal.
    fs::remove(svg);
    if (std::string_view(c.message).empty()) {
        EXPECT_THAT(report.warnings, ::testing::IsEmpty());
        return;
    }
    // Has to stop the test on a wrong count, as the first element is read next; the warnings that
    // did come are printed.
    ASSERT_EQ(report.warnings.size(), 1u) << ::testing::PrintToString(report.warnings);
    const std::string& warning = report.warnings[0];
    EXPECT_THAT(warning, ::testing::StartsWith(svg.stem().string() + ": "));
    EXPECT_THAT(warning, HasSubstr(c.message));
    EXPECT_EQ(warning.find('\n'), std::string::npos);
}

// The regions are numbered as in painting.json: 0 the ground, 1 the red circle, 2 the first shape added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportWarnings,
    ::testing::Values(
        WarningCase{"Clean", R"svg(<circle cx="700" cy="700" r="150" fill="#FFD66B"/>)svg", ""},
        WarningCase{"NearWhite", R"svg(<circle cx="700" cy="700" r="150" fill="#F4F1EA"/>)svg",
                    "region 2 (#F4F1EA) has a near-white target"},
        WarningCase{"CloseColours",
                    R"svg(<circle cx="700" cy="300" r="150" fill="#8CC084"/>)svg"
                    R"svg(<circle cx="700" cy="700" r="150" fill="#A8D8A0"/>)svg",
                    "regions 2 (#8CC084) and 3 (#A8D8A0) have targets 6.5 apart (CIEDE2000)"},
        WarningCase{"StrokeOfAnotherColour",
                    R"svg(<path d="M600 800 L900 800" fill="none" stroke="#F2B880" stroke-width="40"/>)svg",
                    "the line art carries colour #F2B880 in 1 stroke piece(s)"},
        WarningCase{"FillTooSmallForARegion", R"svg(<circle cx="700" cy="700" r="25" fill="#FFD66B"/>)svg",
                    "a fill of #FFD66B at (700, 700) px is too small to be a region"},
        WarningCase{"RegionUnder7mm", R"svg(<circle cx="700" cy="700" r="58" fill="#FFD66B"/>)svg",
                    "region 2 (#FFD66B) at (700, 700) px is 5.9 mm across"},
        WarningCase{"LineColouredDetailsAreFine",
                    R"svg(<circle cx="700" cy="700" r="150" fill="#FFD66B"/>)svg"
                    R"svg(<circle cx="700" cy="700" r="14" fill="#3B3049" stroke="none"/>)svg",
                    ""}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// The command line prints each warning on its own line to the error stream and still succeeds.
TEST_F(PaintImport, TheCommandLinePrintsWarningsAndSucceeds) {
    fs::create_directories(_out.parent_path());
    const std::string svg = _out.string() + ".svg";
    std::ofstream(svg) << CheckedDrawing(R"svg(<circle cx="700" cy="700" r="150" fill="#FFFFFF"/>)svg");
    const std::string out = _out.string();
    // Without --width or any other option, this run also covers the command line's defaults.
    const char* argv[] = {"paint-import", svg.c_str(), "--out", out.c_str()};
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    // A warning leaves the exit code at 0, unlike a refusal, which gives 2.
    EXPECT_EQ(Tools::PaintImport::CommandLine::Run(4, argv, stdoutText, stderrText), 0);
    const std::string err = stderrText.str();
    EXPECT_THAT(stdoutText.str(), HasSubstr("warnings 1\n"));
    EXPECT_THAT(err, ::testing::StartsWith("paint-import: warning: "));
    EXPECT_THAT(err, HasSubstr("region 2 (#FFFFFF) has a near-white target"));
    // One newline means that the warning is neither repeated nor split, and that nothing else went
    // to the error stream.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    fs::remove(svg);
}

}  // namespace
