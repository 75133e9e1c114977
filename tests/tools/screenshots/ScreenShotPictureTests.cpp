/*
 * Draws one small scene through the render pipeline, lets ScreenShotMaker capture it at two sizes,
 * then reads the PNG files back and judges them pixel by pixel. The fixture owns the world,
 * pipeline, mesh and material, and the test builds the objects that use them. Stepping the world
 * drives the series until its finished event arrives, and only then are the files examined.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"
#include "tools/screenshots/ScreenShotMaker.h"

namespace fs = std::filesystem;
using namespace Corvane::ScreenshotMaker;
using namespace Engine;

namespace {

// The whole way through the renderer: a screen camera over a coloured background with a capsule in the
// middle, captured to PNG files at two entry sizes that are not the screen's.
class ScreenShotPictureTest : public RenderTest {
protected:
    // Written as whole steps of 1/255, so it converts to 8-bit channels without rounding and can
    // be compared for equality with pixels read from a PNG.
    static constexpr Color Background{26 / 255.0f, 153 / 255.0f, 77 / 255.0f, 1.0f};
    // Declared before the pipeline, which is constructed from this world's loop.
    TestWorld world;
    RenderPipeline pipeline{world.loop};
    Mesh capsule = MeshFactory::Capsule(0.5f, 2.0f, 24, 8);
    Material toon{Shader::Find("Toon")};

    // Flushes the scene's destroyed objects while the pipeline given to the maker still exists,
    // and before the base fixture tears down.
    void TearDown() override {
        world.scene.FlushDestroyed();
        RenderTest::TearDown();
    }
};

TEST_F(ScreenShotPictureTest, EachFileHasItsEntrySizeAndShowsWhatTheCamerasDrew) {
    GameObject& cameraObject = world.scene.CreateGameObject("camera");
    cameraObject.transform().SetPosition({0.0f, 0.0f, -6.0f});
    cameraObject.AddComponent<Camera>().SetBackgroundColor(Background);
    toon.SetColor(Color(0.9f, 0.35f, 0.2f));
    auto& capsuleRenderer = world.scene.CreateGameObject("capsule").AddComponent<MeshRenderer>();
    capsuleRenderer.SetMesh(&capsule);
    capsuleRenderer.SetMaterial(&toon);
    pipeline.Prepare(world.scene);

    GameObject& makerObject = world.scene.CreateGameObject("maker");
    auto& maker = makerObject.AddComponent<ScreenShotMaker>(&pipeline);
    maker.SetScreenShotPath((TempDir() / "shots").string());
    maker.frames = 1;
    // One portrait and one landscape entry: a single picture stretched to both would change the
    // capsule's height over width by (80/48) / (40/96) = 4, far outside the tolerance checked at
    // the end.
    ScreenShotSize tall;
    tall.Name = "Tall";
    tall.Size = {48, 80};
    ScreenShotSize wide;
    wide.Name = "Wide";
    wide.Size = {96, 40};
    maker.ScreenShotSizes = {tall, wide};
    std::vector<std::pair<int, bool>> finished;
    maker.SeriesFinished += [&](int written, bool failed) { finished.emplace_back(written, failed); };

    LogCapture log;
    maker.StartSeries();
    // The step limit turns a series that never finishes into a failed assertion below instead of a
    // hang.
    for (int i = 0; i < 20 && finished.empty(); ++i) {
        world.Step();
    }
    ASSERT_EQ(finished, (std::vector<std::pair<int, bool>>{{2, false}}));

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(TempDir() / "shots")) {
        files.push_back(entry.path());
    }
    // Directory iteration has no defined order; the pairing with sizes below counts on the "Tall"
    // file sorting before the "Wide" one.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    const Color32 background = Color32::FromColor(Background);
    std::vector<float> shapes;  // the capsule's height over its width, in pixels
    for (const auto& [file, size] :
         {std::pair{files[0], glm::ivec2(48, 80)}, std::pair{files[1], glm::ivec2(96, 40)}}) {
        auto image = Texture2D::FromFile(file, true);
        ASSERT_NE(image, nullptr) << file;
        EXPECT_EQ(image->width(), size.x) << file;
        EXPECT_EQ(image->height(), size.y) << file;
        EXPECT_EQ(Color32::FromColor(image->GetPixel(0, 0)), background) << file;
        EXPECT_EQ(Color32::FromColor(image->GetPixel(size.x - 1, size.y - 1)), background) << file;
        const Color32 middle = Color32::FromColor(image->GetPixel(size.x / 2, size.y / 2));
        EXPECT_NE(middle, background) << file << ": the capsule in the middle";
        // The background has more green than red (153 against 26), so this also tells the capsule
        // from any shade of it.
        EXPECT_GT(middle.r, middle.g) << file << ": in its orange";
        // Starts as an inverted box, so the first differing pixel sets both corners. If none
        // differs, high.x stays -1 and the assertion after the loops stops the test.
        glm::ivec2 low(size), high(-1);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                if (Color32::FromColor(image->GetPixel(x, y)) != background) {
                    low = glm::min(low, glm::ivec2(x, y));
                    high = glm::max(high, glm::ivec2(x, y));
                }
            }
        }
        ASSERT_GE(high.x, low.x) << file;
        // Both corners are inclusive, hence the + 1: rows 10 to 29 are 20 pixels.
        shapes.push_back(static_cast<float>(high.y - low.y + 1) / static_cast<float>(high.x - low.x + 1));
    }
    // Drawn at each size rather than stretched from the screen's: the capsule keeps its shape.
    EXPECT_NEAR(shapes[0] / shapes[1], 1.0f, 0.2f) << shapes[0] << " vs " << shapes[1];
    // The series must leave the pipeline drawing to the screen again, at the screen's own size.
    EXPECT_EQ(pipeline.outputTarget(), nullptr);
    EXPECT_EQ(Camera::ScreenSize(),
              glm::ivec2(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight));
    world.scene.Destroy(makerObject);
}

}  // namespace
