// The gallery of won paintings: the picture as the canvas view shows it (paint under the lines), and the
// folder of PNGs (one a painting, newest first, never half a file, nothing lost when a write fails).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/core/Log.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/Texture2D.h"
#include "game/flow/Gallery.h"

using namespace CoreMechanic;
using Engine::Color32;

namespace {

class GalleryTest : public RenderTest {
protected:
    static Gallery::Picture Flat(int width, int height, Color32 colour) {
        Gallery::Picture picture;
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
        return picture;
    }

    static std::vector<int32_t> HashCodes(const std::vector<Gallery::Entry>& entries) {
        std::vector<int32_t> codes;
        for (const Gallery::Entry& entry : entries) {
            codes.push_back(entry.hashCode);
        }
        return codes;
    }
    static constexpr int32_t Apple = 1967827784;
    static constexpr int32_t Frog = -42;  // hash codes can be negative

    static std::unique_ptr<Engine::Texture2D> Texture(int width, int height, const std::vector<Color32>& texels) {
        auto texture = std::make_unique<Engine::Texture2D>(width, height);
        texture->SetFilterMode(Engine::FilterMode::Point);
        texture->SetPixels32(texels);
        texture->Apply();
        return texture;
    }
};

TEST_F(GalleryTest, ThePictureIsThePaintOnWhitePaperWithTheLinesOverIt) {
    // 3x1: a red texel under opaque black lines, a blue one under half-transparent white lines, and no
    // paint at all (outside the drawing), which is the white paper.
    auto canvas = Texture(3, 1, {Color32(255, 0, 0), Color32(0, 0, 255), Color32(0, 0, 0, 0)});
    auto lines = Texture(3, 1, {Color32(0, 0, 0, 255), Color32(255, 255, 255, 128), Color32(9, 9, 9, 0)});
    const Gallery::Picture picture = Gallery::Compose(*canvas, *lines);
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 1);
    ASSERT_EQ(picture.pixels.size(), 3u);
    EXPECT_EQ(picture.pixels[2], Color32(255, 255, 255, 255));
    EXPECT_EQ(picture.pixels[0], Color32(0, 0, 0, 255));
    const Color32 mixed = picture.pixels[1];
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.g, 128, 1);
    EXPECT_EQ(mixed.b, 255);
    EXPECT_EQ(mixed.a, 255) << "the kept picture is opaque";
}

TEST_F(GalleryTest, ALargeCanvasIsScaledDownToTheLongerSideAndASmallOneKept) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    for (const Case c : {Case{1024, 1536, 512, 768}, Case{1536, 1024, 768, 512}, Case{300, 200, 300, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The bottom half green, the top half yellow: the picture keeps which way up it is.
        std::vector<Color32> texels(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                texels[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)] =
                    y < c.height / 2 ? Color32(0, 200, 0) : Color32(250, 220, 0);
            }
        }
        auto canvas = Texture(c.width, c.height, texels);
        auto lines = Texture(1, 1, {Color32(0, 0, 0, 0)});
        const Gallery::Picture picture = Gallery::Compose(*canvas, *lines);
        EXPECT_EQ(picture.width, c.expectedWidth);
        EXPECT_EQ(picture.height, c.expectedHeight);
        ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(c.expectedWidth) * static_cast<size_t>(c.expectedHeight));
        EXPECT_EQ(picture.pixels.front(), Color32(0, 200, 0)) << "bottom row first";
        EXPECT_EQ(picture.pixels.back(), Color32(250, 220, 0));
    }
}

TEST_F(GalleryTest, EachPaintingIsKeptOnceNewestFirstAndOtherFilesAreLeftAlone) {
    const std::filesystem::path folder = TempDir() / "gallery";
    Gallery gallery(folder);
    EXPECT_TRUE(gallery.Entries().empty()) << "no folder yet";

    ASSERT_TRUE(gallery.Keep(Apple, Flat(4, 2, Color32(10, 20, 30))));
    ASSERT_TRUE(gallery.Keep(Frog, Flat(4, 2, Color32(40, 50, 60))));
    const std::vector<std::string> foreign = {"notes.txt", "00000009-bad name.png", "00000009-12345.png",
                                              "x-0000000a.png", ".00000010-ffffffd6.png.partial"};
    for (const std::string& name : foreign) {
        std::ofstream(folder / name) << "not a picture of ours";
    }
    EXPECT_EQ(HashCodes(gallery.Entries()), (std::vector<int32_t>{Frog, Apple}));

    // Won again: the new picture replaces the old one and comes first.
    const std::optional<std::filesystem::path> again = gallery.Keep(Apple, Flat(2, 2, Color32(70, 80, 90)));
    ASSERT_TRUE(again);
    const std::vector<Gallery::Entry> entries = gallery.Entries();
    ASSERT_EQ(HashCodes(entries), (std::vector<int32_t>{Apple, Frog}));
    EXPECT_EQ(entries[0].file, *again);
    EXPECT_GT(entries[0].order, entries[1].order);

    size_t appleFiles = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        appleFiles += file.path().filename().string().find("-754aab48.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(appleFiles, 1u) << "the older picture of the same painting is gone";
    for (const std::string& name : foreign) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }

    // The PNG holds the picture the right way up: its top row is the picture's last one.
    Gallery::Picture twoRows = Flat(1, 2, Color32(255, 0, 0));
    twoRows.pixels[1] = Color32(0, 0, 255);  // the top row
    const std::optional<std::filesystem::path> file = gallery.Keep(Frog, twoRows);
    ASSERT_TRUE(file);
    auto read = Engine::Texture2D::FromFile(*file, /*readable=*/true, /*upload=*/false);
    EXPECT_EQ(Color32::FromColor(read->GetPixel(0, 0)), Color32(255, 0, 0));
    EXPECT_EQ(Color32::FromColor(read->GetPixel(0, 1)), Color32(0, 0, 255));
}

TEST_F(GalleryTest, PicturesComposedOneAfterAnotherStayTheirOwnUntilKept) {
    // The second win's picture is read while the first one still waits to be written.
    const std::filesystem::path folder = TempDir() / "gallery";
    Gallery gallery(folder);
    auto redCanvas = Texture(2, 1, {Color32(255, 0, 0), Color32(255, 0, 0)});
    auto blackLines = Texture(2, 1, {Color32(0, 0, 0, 0), Color32(0, 0, 0, 255)});
    gallery.KeepLater(Apple, Gallery::Compose(*redCanvas, *blackLines));
    auto blueCanvas = Texture(1, 2, {Color32(0, 0, 255), Color32(0, 0, 255)});
    auto noLines = Texture(1, 1, {Color32(0, 0, 0, 0)});
    const Gallery::Picture blue = Gallery::Compose(*blueCanvas, *noLines);
    ASSERT_EQ(blue.width, 1);
    ASSERT_EQ(blue.height, 2);
    EXPECT_EQ(blue.pixels, (std::vector<Color32>{Color32(0, 0, 255), Color32(0, 0, 255)}))
        << "the lines of the earlier picture are not drawn over this one";
    // A picture of the same painting from a replacement cut short: kept over as well.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "00000007-754aab48.png") << "left over";
    gallery.KeepPending();

    const std::vector<Gallery::Entry> entries = gallery.Entries();
    ASSERT_EQ(HashCodes(entries), (std::vector<int32_t>{Apple}));
    EXPECT_EQ(entries[0].file.filename(), "00000008-754aab48.png");
    EXPECT_FALSE(std::filesystem::exists(folder / "00000007-754aab48.png"));
    const std::optional<Gallery::Picture> red = Gallery::Load(entries[0].file);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->pixels, (std::vector<Color32>{Color32(255, 0, 0), Color32(0, 0, 0)}))
        << "the first picture as it was composed, not overwritten by the second";
}

TEST_F(GalleryTest, APictureLeftWaitingIsKeptByTheNextKeepPendingOrWhenTheGalleryGoes) {
    const std::filesystem::path folder = TempDir() / "gallery";
    {
        Gallery gallery(folder);
        gallery.KeepLater(Frog, Flat(2, 2, Color32(1, 2, 3)));
        EXPECT_TRUE(gallery.Entries().empty()) << "nothing is written before it is asked for";
        gallery.KeepPending();
        EXPECT_EQ(HashCodes(gallery.Entries()), (std::vector<int32_t>{Frog}));
        gallery.KeepLater(Apple, Flat(2, 2, Color32(4, 5, 6)));  // the game ends before the next frame
    }
    EXPECT_EQ(HashCodes(Gallery(folder).Entries()), (std::vector<int32_t>{Apple, Frog}));
}

TEST_F(GalleryTest, APictureThatCannotBeWrittenLeavesThePreviousOne) {
    const std::filesystem::path folder = TempDir() / "gallery";
    Gallery gallery(folder);
    ASSERT_TRUE(gallery.Keep(Frog, Flat(4, 2, Color32(1, 2, 3))));

    // A picture of the wrong size, and a folder that is a file.
    Gallery::Picture broken = Flat(4, 2, Color32(5, 5, 5));
    broken.pixels.pop_back();
    EXPECT_FALSE(gallery.Keep(Frog, broken));
    std::ofstream(TempDir() / "plain-file") << "x";
    EXPECT_FALSE(Gallery(TempDir() / "plain-file").Keep(Frog, Flat(1, 1, Color32(9, 9, 9))));

    const std::vector<Gallery::Entry> entries = gallery.Entries();
    ASSERT_EQ(HashCodes(entries), (std::vector<int32_t>{Frog}));
    auto read = Engine::Texture2D::FromFile(entries[0].file, /*readable=*/true, /*upload=*/false);
    EXPECT_EQ(read->width(), 4) << "the first picture is still the one kept";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(file.path().extension(), ".png") << "nothing half-written is left: " << file.path();
    }
}

}  // namespace

namespace {

// A thumbnail is the picture scaled down by whole blocks: each of its pixels is the rounded mean of the
// block it covers, rows bottom first as kept; a picture small enough is kept as it is.
TEST_F(GalleryTest, ShrinkAveragesTheBlocksAndKeepsTheAspect) {
    // 4 x 2, rows bottom first: the left 2 x 2 block red and black, the right one blue and white.
    Gallery::Picture picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixels = {Color32(255, 0, 0), Color32(0, 0, 0), Color32(0, 0, 255), Color32(255, 255, 255),
                      Color32(255, 0, 0), Color32(0, 0, 0), Color32(0, 0, 255), Color32(255, 255, 255, 0)};
    const Gallery::Picture small = Gallery::Shrink(picture, 2);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(small.pixels[0], Color32(128, 0, 0, 255));
    EXPECT_EQ(small.pixels[1], Color32(128, 128, 255, 191));
    const Gallery::Picture same = Gallery::Shrink(picture, 8);
    EXPECT_EQ(same.width, 4);
    EXPECT_EQ(same.pixels, picture.pixels);
    // A tall one: 3 x 768 to at most 256 keeps one column.
    const Gallery::Picture tall = Gallery::Shrink(Flat(3, 768, Color32(10, 20, 30)), 256);
    EXPECT_EQ(tall.width, 1);
    EXPECT_EQ(tall.height, 256);
    EXPECT_EQ(tall.pixels.front(), Color32(10, 20, 30));
}

// A kept picture read back is the picture kept (rows bottom first, as Compose gives them).
TEST_F(GalleryTest, AKeptPictureReadsBackAsItWasKept) {
    Gallery::Picture picture = Flat(3, 2, Color32(1, 2, 3));
    picture.pixels[0] = Color32(200, 10, 10);  // bottom left
    picture.pixels[5] = Color32(10, 10, 200, 128);  // top right
    Gallery gallery(TempDir() / "gallery");
    const auto file = gallery.Keep(Apple, picture);
    ASSERT_TRUE(file);
    const std::optional<Gallery::Picture> read = Gallery::Load(*file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->height, 2);
    EXPECT_EQ(read->pixels, picture.pixels);
    // Past 256 colours (a real painting's soft edges), kept by the engine in full rather than as a palette.
    Gallery::Picture many = Flat(20, 20, Color32(0, 0, 0));
    for (size_t i = 0; i < many.pixels.size(); ++i) {
        many.pixels[i] = Color32(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256), 77, 255);
    }
    const auto manyFile = gallery.Keep(Frog, many);
    ASSERT_TRUE(manyFile);
    EXPECT_EQ(Gallery::Load(*manyFile)->pixels, many.pixels);
    std::ofstream(TempDir() / "broken.png") << "not a PNG";
    const Engine::LogCapture quiet;
    EXPECT_FALSE(Gallery::Load(TempDir() / "broken.png"));
}

// Save writes a new file each time, never over one that is there, each a copy of the kept picture; a
// target it cannot write reports why and loses nothing.
TEST_F(GalleryTest, SaveCopiesWriteANewFileEachTimeAndAFailureLosesNothing) {
    Gallery gallery(TempDir() / "gallery");
    ASSERT_TRUE(gallery.Keep(Frog, Flat(4, 4, Color32(40, 200, 90))));
    const Gallery::Entry entry = gallery.Entries().at(0);
    auto bytes = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::filesystem::path pictures = TempDir() / "Pictures";
    std::filesystem::create_directories(pictures);
    // Someone's own file under the second name: kept, and skipped.
    std::ofstream(pictures / "paintdudes-ffffffd6-2.png") << "mine";

    const Gallery::Saved first = Gallery::SaveCopy(entry, pictures);
    const Gallery::Saved second = Gallery::SaveCopy(entry, pictures);
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_EQ(first.file, pictures / "paintdudes-ffffffd6-1.png");
    EXPECT_EQ(second.file, pictures / "paintdudes-ffffffd6-3.png");
    EXPECT_EQ(bytes(first.file), bytes(entry.file));
    EXPECT_EQ(bytes(second.file), bytes(entry.file));
    EXPECT_EQ(bytes(pictures / "paintdudes-ffffffd6-2.png"), "mine");

    // A folder that is a file (a read-only one would not stop a test run as root).
    std::ofstream(TempDir() / "not-a-folder") << "x";
    const Gallery::Saved failed = Gallery::SaveCopy(entry, TempDir() / "not-a-folder");
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(failed.error.find("not-a-folder"), std::string::npos) << failed.error;
    EXPECT_EQ(bytes(TempDir() / "not-a-folder"), "x");
    EXPECT_EQ(gallery.Entries().size(), 1u);
    EXPECT_FALSE(Gallery::SaveCopy(Gallery::Entry{Frog, 1, TempDir() / "gone.png"}, pictures).ok());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures), {}), 3);
}

TEST_F(GalleryTest, PicturesGoToTheUsersPicturesFolderElseTheDataFolder) {
    const std::filesystem::path home = TempDir() / "home";
    std::filesystem::create_directories(home);
    EXPECT_EQ(Gallery::PicturesFolder("/x/pics", home.c_str(), "/data"), "/x/pics");
    EXPECT_EQ(Gallery::PicturesFolder("", home.c_str(), "/data"), "/data") << "no Pictures folder in home";
    std::filesystem::create_directories(home / "Pictures");
    EXPECT_EQ(Gallery::PicturesFolder(nullptr, home.c_str(), "/data"), home / "Pictures");
    EXPECT_EQ(Gallery::PicturesFolder(nullptr, nullptr, "/data"), "/data");
}

}  // namespace
