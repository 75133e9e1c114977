/*
 * Checks the painting data object, the canvas parameters taken from it, and the conversion between
 * enum values and their names. The painting tests mostly get their subject from one helper, change
 * or wrap it, and read the result back. Canvas parameters refer to the painting they were made
 * from, so the tests keep that painting alive while they use them. The enum checks need no
 * painting at all.
 */
#include "game/paintings/Painting.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/paintings/CreateCanvasParameters.h"

namespace {

using CoreMechanic::Paintings::BehaviourOverrides;
using CoreMechanic::Paintings::Blob;
using CoreMechanic::Paintings::CreateCanvasParameters;
using CoreMechanic::Paintings::Modifier;
using CoreMechanic::Paintings::Painting;

// A mask passed in replaces the blank one, and the sizes then shape the outline alone, so the
// caller gives the mask's own size, as the 2 by 1 case does. Other tests count on the two palette
// colours and the hash of 42.
std::unique_ptr<Painting> MakePainting(int maskWidth, int maskHeight,
                                       std::unique_ptr<Engine::Texture2D> mask = {}) {
    if (!mask) {
        mask = std::make_unique<Engine::Texture2D>(maskWidth, maskHeight);
    }
    return std::make_unique<Painting>(
        std::move(mask),
        std::make_unique<Engine::Texture2D>(maskWidth, maskHeight, Engine::TextureFormat::RGBA8, false),
        nullptr, std::vector<Engine::Color>{{1, 0, 0, 1}, {0, 0, 1, 1}},
        std::vector<Blob>{Blob({1, 0, 0, 1}, {0.25f, 0.5f}, 100.0f, 12.0f)},
        BehaviourOverrides::TutorialPatrol, std::vector<Modifier>{Modifier::PaintBlob, Modifier::None}, 42);
}

TEST(CreateCanvasParameters, TakesItsSizeFromTheMask) {
    // Unequal sides make a swap of width and height show up.
    auto tall = MakePainting(1024, 2048);
    const CreateCanvasParameters parameters(*tall);
    EXPECT_EQ(&parameters.Origin(), tall.get());
    EXPECT_EQ(parameters.Width(), 1024);
    EXPECT_EQ(parameters.Height(), 2048);

    auto a = MakePainting(300, 200);
    auto b = MakePainting(300, 200);
    const CreateCanvasParameters pa(*a);
    const CreateCanvasParameters pb(*b);
    EXPECT_EQ(pa.Width(), pb.Width());
    EXPECT_EQ(pa.Height(), pb.Height());
    // Addresses are compared, so two paintings of equal size must still be told apart.
    EXPECT_NE(&pa.Origin(), &pb.Origin());
}

TEST(Painting, ListsAreLiveAndTheBehaviourCanBeChanged) {
    auto painting = MakePainting(4, 4);
    // Reading through a const reference to the same object proves that the edits below reach the
    // painting's own lists and not copies of them.
    const Painting& reader = *painting;

    // Making a won painting plain, as progression does.
    painting->SetBehaviour(BehaviourOverrides::Default);
    painting->Modifiers().clear();
    painting->Blobs()[0].SetRadius(30.0f);
    painting->ActivePalette().push_back({0, 1, 0, 1});

    EXPECT_EQ(reader.Behaviour(), BehaviourOverrides::Default);
    EXPECT_TRUE(reader.Modifiers().empty());
    EXPECT_FLOAT_EQ(reader.Blobs()[0].Radius(), 30.0f);
    // Two colours from the helper and the one pushed above make three.
    EXPECT_EQ(reader.ActivePalette().size(), 3u);
    EXPECT_EQ(reader.HashCode(), 42);
}

TEST(Painting, NeedsAMaskAndAnOutline) {
    // Each call leaves out just one of the two textures, so neither check can hide behind the
    // other.
    EXPECT_THROW(Painting(nullptr, std::make_unique<Engine::Texture2D>(2, 2), nullptr, {}, {},
                          BehaviourOverrides::Default, {}, 1),
                 std::invalid_argument);
    EXPECT_THROW(Painting(std::make_unique<Engine::Texture2D>(2, 2), nullptr, nullptr, {}, {},
                          BehaviourOverrides::Default, {}, 1),
                 std::invalid_argument);
}

TEST(Painting, MaskSamplesClampAtTheEdges) {
    // Left column red, right column blue: a bilinear sample at the left edge must not wrap to the right.
    auto mask = std::make_unique<Engine::Texture2D>(2, 1);
    mask->SetPixel(0, 0, {1, 0, 0, 1});
    mask->SetPixel(1, 0, {0, 0, 1, 1});
    auto painting = MakePainting(2, 1, std::move(mask));
    // At u = 0 the sample falls at 0 * 2 - 0.5 = -0.5, halfway between pixel 0 and its left
    // neighbour. Clamping takes pixel 0 for both and gives pure red, while wrapping would mix in
    // half of the blue.
    EXPECT_EQ(painting->MaskTexture().GetPixelBilinear(0.0f, 0.5f), Engine::Color(1, 0, 0, 1));
    EXPECT_EQ(painting->MaskTexture().GetPixelBilinear(1.0f, 0.5f), Engine::Color(0, 0, 1, 1));
}

TEST(PaintingNames, NameTheFixedEnumValues) {
    using CoreMechanic::Dudes::Behaviours::ParseBehaviourOverrides;
    // The numbers are spelled out so that reordering the enumerators fails here even if every name
    // still parses.
    const std::pair<const char*, int> behaviours[] = {{"Default", 0},
                                                      {"TutorialWarpAndWave", 1},
                                                      {"TutorialPatrol", 2},
                                                      {"Patrol", 3},
                                                      {"DefaultNoBombs", 4}};
    for (const auto& [name, value] : behaviours) {
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(ParseBehaviourOverrides(name).has_value()) << name;
        EXPECT_EQ(static_cast<int>(*ParseBehaviourOverrides(name)), value) << name;
        EXPECT_EQ(ToString(static_cast<BehaviourOverrides>(value)), name);
    }
    // Parsing is case sensitive. The value 5 lies one past the last enumerator and gets the
    // placeholder instead of a name.
    EXPECT_EQ(ParseBehaviourOverrides("default"), std::nullopt);
    EXPECT_EQ(ToString(static_cast<BehaviourOverrides>(5)), "?");

    using CoreMechanic::Paintings::ParseModifier;
    EXPECT_EQ(ParseModifier("None"), static_cast<Modifier>(0));
    EXPECT_EQ(ParseModifier("PaintBlob"), static_cast<Modifier>(1));
    EXPECT_EQ(ToString(Modifier::PaintBlob), "PaintBlob");
    // The start of a name is not enough, the whole of it has to match.
    EXPECT_EQ(ParseModifier("Paint"), std::nullopt);
}

}  // namespace
