#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <nlohmann/json.hpp>

#include "game/paintings/PaintingLoader.h"
#include "tools/paint-import/PaintingImporter.h"

// The shipped paintings: their committed folders are what the importer makes of assets/art, and the game
// can play every one the configuration lists.
namespace {

namespace fs = std::filesystem;
using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;
using CoreMechanic::Paintings::PaintingLoader;
using Tools::PaintImport::ImportOptions;
using Tools::PaintImport::PaintingImporter;

const fs::path AssetsDir = fs::path(PD_ASSETS_DIR);
const fs::path ArtDir = AssetsDir / "art";
const fs::path PaintingsDir = AssetsDir / "paintings";

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);  // discarded (not an exception) when unreadable
}

// The painting names of PaintingsConfig.json, in order; empty when it cannot be read (a test says so).
std::vector<std::string> ConfiguredNames() {
    const nlohmann::json config = ReadJson(AssetsDir / "configs" / "PaintingsConfig.json");
    std::vector<std::string> names;
    // The const operator[] of nlohmann::json is undefined for a missing key, so contains() comes
    // first. A discarded document is no object and gives an empty list.
    if (config.is_object() && config.contains("paintings") && config["paintings"].is_array()) {
        for (const auto& name : config["paintings"]) {
            if (name.is_string()) {
                names.push_back(name.get<std::string>());
            }
        }
    }
    return names;
}

std::vector<std::string> ArtStems() {
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(ArtDir)) {
        if (entry.path().extension() == ".svg") {
            stems.push_back(entry.path().stem().string());
        }
    }
    // directory_iterator promises no order. Sorting keeps the test parameters stable and lets the
    // list be compared with the sorted configuration.
    std::sort(stems.begin(), stems.end());
    return stems;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Decodes to four channels whatever the file stores, so files with different channel counts can be
// compared byte by byte. A file that cannot be decoded leaves rgba empty, which the caller must
// test.
Picture ReadPng(const fs::path& file) {
    Picture picture;
    int channels = 0;
    stbi_uc* pixels = stbi_load(file.string().c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels != nullptr) {
        picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
        stbi_image_free(pixels);
    }
    return picture;
}

// The first differing pixel, for a failure message that points somewhere.
std::string FirstDifference(const Picture& a, const Picture& b) {
    // Goes through the part both buffers have, one RGBA pixel at a time. With a width of 1024, a
    // difference at byte 4108 is pixel 1027 and reads (3, 1).
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4) {
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) {
            const size_t pixel = i / 4;
            return "first at (" + std::to_string(pixel % static_cast<size_t>(a.width)) + ", " +
                   std::to_string(pixel / static_cast<size_t>(a.width)) + ")";
        }
    }
    return "sizes differ";
}

// Two unreadable files would both be empty and compare equal, hence the ASSERTs. They return only
// from this helper, so the caller still goes on to its next picture. FirstDifference runs only
// after a failed comparison, since gtest evaluates the message only then.
void ExpectSamePicture(const fs::path& made, const fs::path& committed) {
    const Picture a = ReadPng(made);
    const Picture b = ReadPng(committed);
    ASSERT_FALSE(a.rgba.empty()) << made << " cannot be read";
    ASSERT_FALSE(b.rgba.empty()) << committed << " cannot be read";
    EXPECT_EQ(a.width, b.width) << committed;
    EXPECT_EQ(a.height, b.height) << committed;
    EXPECT_TRUE(a.rgba == b.rgba) << committed << " differs from a fresh import, " << FirstDifference(a, b)
                                  << " (rebuild the target `paintings`)";
}

class ShippedArt : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Process id and drawing name keep parallel runs apart; remove_all clears what an aborted
        // run with the same id left.
        _out = fs::temp_directory_path() / ("pd-shipped-" + std::to_string(::getpid()) + "-" + GetParam());
        fs::remove_all(_out);
    }
    void TearDown() override { fs::remove_all(_out); }

    fs::path _out;
};

// The build target `paintings` imports with the drawing's own metadata and no options; so does this.
TEST_P(ShippedArt, CommittedFolderIsAFreshImportOfTheDrawing) {
    const fs::path committed = PaintingsDir / GetParam();
    ASSERT_TRUE(fs::is_directory(committed)) << committed << " is missing (rebuild the target `paintings`)";
    const auto report = PaintingImporter::Import(ArtDir / (GetParam() + ".svg"), _out, ImportOptions{});
    // No near-white or look-alike targets, no colour in the lines, no region too small to tap.
    for (const std::string& warning : report.warnings) {
        ADD_FAILURE() << warning;
    }

    const nlohmann::json made = ReadJson(_out / PaintingLoader::DescriptionFile);
    const nlohmann::json kept = ReadJson(committed / PaintingLoader::DescriptionFile);
    ASSERT_FALSE(kept.is_discarded()) << committed << "/painting.json does not parse";
    EXPECT_EQ(made, kept) << committed << "/painting.json differs from a fresh import";
    ExpectSamePicture(_out / PaintingLoader::MaskFile, committed / PaintingLoader::MaskFile);
    ExpectSamePicture(_out / PaintingLoader::OutlineFile, committed / PaintingLoader::OutlineFile);
}

// Names each test after its drawing. gtest wants such names unique and made of letters, digits and
// underscores, so the file names of the drawings must keep to that.
INSTANTIATE_TEST_SUITE_P(Drawings, ShippedArt, ::testing::ValuesIn(ArtStems()),
                         [](const auto& info) { return info.param; });

class ShippedPainting : public ::testing::TestWithParam<std::string> {};

// Every region must be big enough for a dude to stand in and be tapped; a picture has 3 to 8 colours.
TEST_P(ShippedPainting, LoadsAndIsPlayable) {
    std::unique_ptr<Painting> painting;
    // Declared outside the macro because the statement runs in its own scope. The ASSERT returns
    // on a throw, so the lines below never dereference a null pointer.
    ASSERT_NO_THROW(painting = PaintingLoader(PaintingsDir).Load(GetParam()));
    EXPECT_GE(painting->ActivePalette().size(), 3u);
    EXPECT_LE(painting->ActivePalette().size(), 8u);
    EXPECT_EQ(painting->MaskSize().x, 1024);
    EXPECT_TRUE(painting->MaskSize().y == 1024 || painting->MaskSize().y == 1536)
        << "square or portrait, not " << painting->MaskSize().y << " high";
    for (size_t i = 0; i < painting->Blobs().size(); ++i) {
        EXPECT_GE(painting->Blobs()[i].Radius(), 40.0f) << "blob " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Configured, ShippedPainting, ::testing::ValuesIn(ConfiguredNames()),
                         [](const auto& info) { return info.param; });

TEST(ShippedPaintings, ConfigurationListsEveryDrawingOnceAndTheSetLoads) {
    std::vector<std::string> names = ConfiguredNames();
    ASSERT_GE(names.size(), 8u) << "PaintingsConfig.json lists too few paintings";
    // The whole set at once: the loader also refuses two paintings with one hash code.
    EXPECT_NO_THROW(PaintingLoader(PaintingsDir).LoadAll(names));
    // Sorted only after LoadAll has seen the configured order. Comparing vectors and not sets
    // makes a duplicate show: {a, a, b} does not equal {a, b}.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, ArtStems()) << "every drawing in assets/art is listed exactly once, and only those";
}

// The two tutorials open the game; their region counts then grow towards the last painting.
TEST(ShippedPaintings, TutorialsComeFirstAndTheLastIsTheBusiest) {
    const std::vector<std::string> names = ConfiguredNames();
    ASSERT_GE(names.size(), 2u);
    const auto paintings = PaintingLoader(PaintingsDir).LoadAll(names);
    EXPECT_EQ(paintings[0]->Behaviour(), BehaviourOverrides::TutorialWarpAndWave);
    EXPECT_EQ(paintings[0]->Modifiers(), std::vector<Modifier>{Modifier::PaintBlob});
    EXPECT_EQ(paintings[1]->Behaviour(), BehaviourOverrides::TutorialPatrol);
    // Starts after the two tutorials, whose behaviours must not occur again. Only the last
    // painting is held against the others, so the counts between may go up and down: 2, 3, 9, 7,
    // 12 passes.
    for (size_t i = 2; i < paintings.size(); ++i) {
        EXPECT_NE(paintings[i]->Behaviour(), BehaviourOverrides::TutorialWarpAndWave) << names[i];
        EXPECT_NE(paintings[i]->Behaviour(), BehaviourOverrides::TutorialPatrol) << names[i];
        EXPECT_GE(paintings.back()->Blobs().size(), paintings[i]->Blobs().size()) << names[i];
    }
    EXPECT_LE(paintings.front()->Blobs().size(), paintings[1]->Blobs().size());
}

}  // namespace
