// Counts every heap allocation of the process, so it lives in a test executable of its own.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Color32.h"
#include "engine/render/Texture2D.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingLoader.h"
#include "support/AllocationCounter.h"

namespace {

using CoreMechanic::Paintings::KeepResident;
using CoreMechanic::Paintings::Painting;
using CoreMechanic::Paintings::PaintingLoader;

const std::filesystem::path PaintingsDir = std::filesystem::path(PD_ASSETS_DIR) / "paintings";

// The level loop's turn from one painting to the next: the old one lets its line drawing go (its colours
// wash out), the next loads a step a frame, then the old one lets its mask go.
long TurnAllocations(Painting& from, Painting& to, std::span<Painting* const> all) {
    const long before = g_heapAllocations;
    from.ReleaseOutline();
    const std::array<Painting*, 1> wanted = {&to};
    const std::array<const Painting*, 1> inUse = {&from};
    while (!to.IsLoaded()) {
        if (!KeepResident(all, wanted, inUse)) {
            break;
        }
    }
    KeepResident(all, wanted, {});
    return g_heapAllocations - before;
}

// Once a few paintings of the set have come and gone, the next one's pictures come into the storage of
// the one let go: reading, decoding, checking and keeping them allocates one block, the decode's pixel
// buffer (let go after the load, so that it does not sit in memory between levels), and they are the
// pictures of its own files.
TEST(PaintingReload, ALaterPaintingOfTheSetLoadsWithOneAllocation) {
    ASSERT_TRUE(AllocationCounterInstalled());
    const std::vector<std::string> names = {"sunny_hill", "happy_fish", "ice_cream", "sail_boat"};
    std::vector<std::unique_ptr<Painting>> paintings = PaintingLoader(PaintingsDir).DescribeAll(names);
    std::vector<Painting*> all;
    for (const auto& painting : paintings) {
        all.push_back(painting.get());
    }
    paintings[0]->Load();
    // Warm: the first turns make the textures that are passed on after.
    TurnAllocations(*paintings[0], *paintings[1], all);
    TurnAllocations(*paintings[1], *paintings[2], all);
    ASSERT_TRUE(paintings[2]->IsLoaded());
    for (size_t turn = 0; turn < 4; ++turn) {
        Painting& from = *paintings[(2 + turn) % 4];
        Painting& to = *paintings[(3 + turn) % 4];
        const long allocations = TurnAllocations(from, to, all);
        ASSERT_TRUE(to.IsLoaded()) << names[(3 + turn) % 4];
        EXPECT_FALSE(from.HasMask());
        EXPECT_EQ(allocations, 1) << "turn to " << names[(3 + turn) % 4];
        // Its mask reads as its file does.
        const std::string name = names[(3 + turn) % 4];
        const auto fresh = Engine::Texture2D::FromFile(PaintingsDir / name / "mask.png", /*readable=*/true, false);
        EXPECT_TRUE(to.MaskTexture().GetPixels32() == fresh->GetPixels32()) << name;
        EXPECT_EQ(to.Outline().name(), "outline.png");
    }
}

}  // namespace
