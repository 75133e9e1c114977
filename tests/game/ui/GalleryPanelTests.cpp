// The gallery panel from its template over the HUD, drawn for real: the HUD's button opens it, its grid
// lists the kept pictures newest first (or says there are none), a thumbnail is the kept PNG scaled down,
// a picture shown large can be saved (a new file each time, failures reported), and the world input is
// locked from the moment it opens until it goes, however it goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HudRenderFixture.h"
#include "PanelFixture.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/Gallery.h"
#include "game/ui/GalleryPanel.h"
#include "game/ui/LevelUI.h"

using CoreMechanic::Gallery;
using Engine::Color32;
using GameUI::GalleryPanel;

namespace {

constexpr int32_t Apple = 1967827784;
constexpr int32_t Frog = -42;
constexpr int32_t Boat = 7;

class GalleryPanelTest : public HudRenderFixture {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pd_gallery_panel_" +
                                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    PanelTesting::WorldInput worldInput;
    Gallery gallery{dir / "gallery"};

    void SetUp() override {
        std::filesystem::remove_all(dir);
        HudRenderFixture::SetUp();
        container.BindInstance<GameInput::IInput>(worldInput);
        container.BindInstance<Gallery>(gallery);
        factory.SpawnRoot();
        factory.GetLevelUI().SetLevel(4);
    }
    void TearDown() override {
        HudRenderFixture::TearDown();
        std::filesystem::remove_all(dir);
    }

    // Four quarters of flat colour (bottom left red, bottom right green, top left blue, top right yellow)
    // with a fine stripe along the bottom, so that a scaled copy shows averaged blocks.
    static Gallery::Picture Quarters(int width, int height) {
        Gallery::Picture picture;
        picture.width = width;
        picture.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool right = x >= width / 2;
                const bool top = y >= height / 2;
                Color32 c = top ? (right ? Color32(250, 220, 40) : Color32(40, 60, 230))
                                : (right ? Color32(30, 200, 80) : Color32(230, 30, 40));
                if (y < 3 && x % 2 == 0) {
                    c = Color32(0, 0, 0);
                }
                picture.pixels.push_back(c);
            }
        }
        return picture;
    }

    // Taps the HUD's gallery button; the panel it opened.
    GalleryPanel& OpenFromHud() {
        auto& hud = dynamic_cast<GameUI::LevelUI&>(factory.GetLevelUI());
        Engine::GameObject* button = nullptr;
        for (Engine::Transform* child : hud.transform().children()) {
            if (child->gameObject().name() == "GalleryButton") {
                button = &child->gameObject();
            }
        }
        EXPECT_NE(button, nullptr) << "the HUD has a gallery button";
        TapOn(button->transform());
        // Opened by the tap (asking the factory would make one).
        GalleryPanel* panel = factory.root()->gameObject().GetComponentInChildren<GalleryPanel>();
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(factory.GetGallery(), panel) << "the live one";
        return *panel;
    }

    using HudRenderFixture::At;
    Color32 At(glm::vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }

    static int ActiveCells(const GalleryPanel& panel) {
        int n = 0;
        for (const GalleryPanel::Cell& cell : panel.cells) {
            n += cell.button->gameObject().activeSelf() ? 1 : 0;
        }
        return n;
    }

    // The texture's texels as the GPU holds them, rows bottom first.
    static std::vector<Color32> Texels(Engine::Texture2D& texture) {
        Engine::RenderTexture target(texture.width(), texture.height(), 0, Engine::TextureFormat::RGBA8);
        Engine::Graphics::Blit(&texture, &target);
        std::vector<Color32> texels = target.ReadPixels32();
        Engine::Graphics::SetRenderTarget(nullptr);
        return texels;
    }
};

TEST_F(GalleryPanelTest, TheHudButtonOpensTheGridNewestFirstOrTheEmptyLine) {
    GalleryPanel* panel = &OpenFromHud();
    world.Step();
    EXPECT_TRUE(panel->IsEmpty());
    EXPECT_TRUE(panel->emptyText->gameObject().activeInHierarchy());
    EXPECT_EQ(panel->emptyText->text(), "Win a painting to see it here");
    EXPECT_EQ(ActiveCells(*panel), 0);
    const Engine::CancellationToken gone = panel->gameObject().GetCancellationTokenOnDestroy();
    TapOn(panel->closeButton->transform());
    EXPECT_TRUE(gone.IsCancellationRequested());

    ASSERT_TRUE(gallery.Keep(Apple, Quarters(60, 80)));
    ASSERT_TRUE(gallery.Keep(Frog, Quarters(80, 60)));
    ASSERT_TRUE(gallery.Keep(Boat, Quarters(40, 40)));
    ASSERT_TRUE(gallery.Keep(Apple, Quarters(60, 80)));  // won again: the newest
    panel = &OpenFromHud();
    world.Step(5);
    ASSERT_EQ(panel->entries().size(), 3u);
    EXPECT_EQ(panel->entries()[0].hashCode, Apple);
    EXPECT_EQ(panel->entries()[1].hashCode, Boat);
    EXPECT_EQ(panel->entries()[2].hashCode, Frog);
    EXPECT_EQ(ActiveCells(*panel), 3);
    EXPECT_FALSE(panel->emptyText->gameObject().activeInHierarchy());
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(panel->Thumbnail(i), nullptr) << i;
        EXPECT_EQ(panel->cells[i].image->texture(), panel->Thumbnail(i)) << "cell " << i << " shows entry " << i;
    }
}

// The thumbnail is the kept PNG scaled down to the template's side, texel for texel; drawn in its cell,
// it shows the picture's quarters where they belong.
TEST_F(GalleryPanelTest, AThumbnailIsTheKeptPictureScaledDownAndDrawnInItsCell) {
    const auto file = gallery.Keep(Apple, Quarters(600, 768));
    ASSERT_TRUE(file);
    GalleryPanel& panel = OpenFromHud();
    world.Step(2);
    Engine::Texture2D* thumbnail = panel.Thumbnail(0);
    ASSERT_NE(thumbnail, nullptr);
    const Gallery::Picture expected = Gallery::Shrink(*Gallery::Load(*file), panel.thumbnailSide);
    ASSERT_EQ(panel.thumbnailSide, 256);
    EXPECT_EQ(thumbnail->width(), 200);
    EXPECT_EQ(thumbnail->height(), 256);
    EXPECT_EQ(Texels(*thumbnail), expected.pixels);
    EXPECT_EQ(expected.pixels[0], Color32(77, 10, 13)) << "the stripe's blocks are averaged";

    Render("gallery_grid");
    const GalleryPanel::Cell& cell = panel.cells[0];
    const glm::vec2 centre(cell.image->transform().position());
    // The picture fits the cell's box (at the screen's half scale), its aspect kept.
    const glm::vec2 size = cell.image->rectTransform()->sizeDelta() * 0.5f;
    EXPECT_NEAR(size.x / size.y, 600.0f / 768.0f, 0.01f);
    auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    const glm::vec2 quarter = size * 0.25f;
    EXPECT_TRUE(near(At(centre + glm::vec2(-quarter.x, -quarter.y)), Color32(230, 30, 40)));
    EXPECT_TRUE(near(At(centre + glm::vec2(quarter.x, -quarter.y)), Color32(30, 200, 80)));
    EXPECT_TRUE(near(At(centre + glm::vec2(-quarter.x, quarter.y)), Color32(40, 60, 230)));
    EXPECT_TRUE(near(At(centre + glm::vec2(quarter.x, quarter.y)), Color32(250, 220, 40)));
}

// Tapping a thumbnail shows it large; Save writes a new file each time and says where; a failure is a line
// too, and the kept picture stays. Back returns to the grid and lets the large picture go.
TEST_F(GalleryPanelTest, SaveFromTheLargeViewWritesANewFileEachTimeAndReportsAFailure) {
    ASSERT_TRUE(gallery.Keep(Frog, Quarters(60, 80)));
    GalleryPanel& panel = OpenFromHud();
    panel.SetSaveFolder(dir / "Pictures");
    world.Step(2);
    TapOn(panel.cells[0].button->transform());
    ASSERT_EQ(panel.shown(), 0);
    EXPECT_TRUE(panel.large->activeSelf());
    EXPECT_FALSE(panel.grid->activeSelf());
    EXPECT_NE(panel.largePicture.image->texture(), nullptr);
    EXPECT_FALSE(panel.playButton->interactable()) << "no level loop here to play it in";
    Render("gallery_large");

    TapOn(panel.saveButton->transform());
    TapOn(panel.saveButton->transform());
    const std::filesystem::path first = dir / "Pictures" / "paintdudes-ffffffd6-1.png";
    const std::filesystem::path second = dir / "Pictures" / "paintdudes-ffffffd6-2.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(first));
    EXPECT_TRUE(std::filesystem::is_regular_file(second));
    EXPECT_EQ(panel.status(), "Saved to " + second.string());
    EXPECT_EQ(panel.statusText->text(), panel.status());
    Render("gallery_saved");

    std::ofstream(dir / "file") << "x";
    panel.SetSaveFolder(dir / "file");
    {
        const Engine::LogCapture quiet;
        TapOn(panel.saveButton->transform());
    }
    EXPECT_EQ(panel.status().rfind("Not saved: ", 0), 0u) << panel.status();
    EXPECT_EQ(gallery.Entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(gallery.Entries()[0].file));

    TapOn(panel.backButton->transform());
    EXPECT_EQ(panel.shown(), -1);
    EXPECT_TRUE(panel.grid->activeSelf());
    EXPECT_EQ(panel.largePicture.image->texture(), nullptr);
}

// Locked from the moment it opens; released by close, or when the panel leaves the scene without it.
TEST_F(GalleryPanelTest, TheWorldIsLockedWhileThePanelIsOpen) {
    EXPECT_TRUE(worldInput.Allows());
    GalleryPanel* panel = &OpenFromHud();
    EXPECT_FALSE(worldInput.Allows());
    world.Step(3);
    EXPECT_FALSE(worldInput.Allows());
    const Engine::CancellationToken gone = panel->gameObject().GetCancellationTokenOnDestroy();
    TapOn(panel->closeButton->transform());
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_TRUE(worldInput.Allows());
    EXPECT_EQ(worldInput.restrictions.Count(), 0u);

    panel = &OpenFromHud();
    ASSERT_FALSE(worldInput.Allows());
    world.scene.Destroy(panel->gameObject());
    world.scene.FlushDestroyed();
    EXPECT_EQ(worldInput.restrictions.Count(), 0u);
    EXPECT_TRUE(worldInput.Allows());
}

}  // namespace
