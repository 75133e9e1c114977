/*
 * Renders small scenes through the whole pipeline and checks what reaches the target: colour,
 * visibility, depth, blend shapes, several cameras and where their output goes. Most cases change
 * one setting between two frames of the same scene, so a difference in the pixels can only come
 * from that setting. Exact colours are expected of cleared areas, while shaded surfaces are
 * compared by hue or by how many pixels they cover. The last tests leave the picture aside and
 * check queue choice, event names and the mesh upload cache.
 */
#include <gtest/gtest.h>

#include "PipelineFixture.h"
#include "engine/core/Log.h"
#include "engine/render/RendererFeature.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"
#include "engine/render/detail/GpuMesh.h"

using namespace Engine;

namespace {

TEST_F(PipelineTest, ToonCapsuleShowsItsHueLitInTheMiddleOverTheBackground) {
    // One capsule in the material's colour, one beside it recoloured by its renderer.
    AddRenderer("left", capsule, toon, {-0.8f, 0.0f, 0.0f});
    // Both capsules share one material, so the left one also shows that a renderer's own colour
    // does not leak into the material.
    AddRenderer("right", capsule, toon, {0.8f, 0.0f, 0.0f}).SetColor(Color(0.2f, 0.4f, 0.95f));
    std::vector<Color32> px = Frame();

    const Color32 left = At(px, 19, 32);
    const Color32 right = At(px, 45, 32);
    EXPECT_LT(HueDistance(Hue(left), Hue(Color32::FromColor(toon.color()))), 8.0f) << Describe(left);
    // 0.2, 0.4 and 0.95 times 255 give 51, 102 and 242.
    EXPECT_LT(HueDistance(Hue(right), Hue(Color32(51, 102, 242))), 8.0f) << Describe(right);
    // Facing the camera and the default light: the lit band, the colour itself.
    EXPECT_GE(left.r, 0.85f * 0.9f * 255.0f) << Describe(left);
    // The limit is 85 % of the full blue, 0.85 * 0.95 * 255 = 205.9, so a pixel in shadow would
    // fail even with the right hue.
    EXPECT_GE(right.b, 0.85f * 0.95f * 255.0f) << Describe(right);
    // The corners and the middle of the second row from each edge lie clear of both capsules.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{32, 1}, std::pair{32, 62}}) {
        EXPECT_TRUE(IsBackground(At(px, x, y))) << x << "," << y << " is " << Describe(At(px, x, y));
    }
}

// The mask holds one bit per layer, and a renderer is drawn when the bit of its object's layer is
// set.
TEST_F(PipelineTest, CullingMaskDecidesWhichLayersTheCameraDraws) {
    MeshRenderer& r = AddRenderer("capsule", capsule, toon);
    r.gameObject().SetLayer(5);
    struct Case {
        int mask;
        bool drawn;
    };
    // With the capsule on layer 5: all layers but 5, only 5, all bits set (-1), and only 4. The
    // mask changes between frames of one scene, so each new value has to take effect in the next
    // frame.
    for (Case c : {Case{~(1 << 5), false}, Case{1 << 5, true}, Case{-1, true}, Case{1 << 4, false}}) {
        camera->SetCullingMask(c.mask);
        std::vector<Color32> px = Frame();
        EXPECT_EQ(CountNotBackground(px) > 0, c.drawn) << "mask " << c.mask;
    }
}

TEST_F(PipelineTest, InactiveOrDisabledRenderersAreNotDrawn) {
    MeshRenderer& r = AddRenderer("capsule", capsule, toon);
    // Shows that the capsule is visible to begin with; without this the zero counts below would
    // prove nothing.
    EXPECT_GT(CountNotBackground(Frame()), 0);
    r.SetEnabled(false);
    EXPECT_EQ(CountNotBackground(Frame()), 0);
    // Enabled again first, so that the empty frame after this is due to the inactive object alone.
    r.SetEnabled(true);
    r.gameObject().SetActive(false);
    EXPECT_EQ(CountNotBackground(Frame()), 0);
}

// The box reaches from -1 to 1 on each axis, so a camera at z = 0 is inside it and sees only back
// faces, which must be culled. A scale of -1 on one axis reverses the winding of the triangles;
// the mirrored cases fail if the culled side is not reversed with it.
TEST_F(PipelineTest, BackFaceCullingKeepsTheFacesSeenFromOutside) {
    Mesh box = MeshFactory::Box({2.0f, 2.0f, 2.0f});
    MeshRenderer& r = AddRenderer("box", box, toon);
    struct Case {
        const char* what;
        float cameraZ;
        glm::vec3 scale;
        bool drawn;
    };
    const Case cases[] = {
        {"outside", -3.5f, {1, 1, 1}, true},
        {"inside", 0.0f, {1, 1, 1}, false},
        {"outside, mirrored", -3.5f, {-1, 1, 1}, true},
        {"inside, mirrored", 0.0f, {-1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        camera->transform().SetPosition({0.0f, 0.0f, c.cameraZ});
        r.transform().SetLocalScale(c.scale);
        std::vector<Color32> px = Frame();
        // The centre pixel looks straight along +Z, so it hits the box whenever a face in front of
        // the camera is drawn.
        EXPECT_EQ(!IsBackground(At(px, 32, 32)), c.drawn)
            << c.what << ": centre " << Describe(At(px, 32, 32));
    }
}

// Draws the same two boxes created in both orders and expects the same picture, so visibility must
// come from depth and not from the order of creation.
TEST_F(PipelineTest, NearerOpaqueMeshHidesFartherOneWhateverTheOrder) {
    Material far{Shader::Find("Toon")};
    far.SetColor(Color(0.2f, 0.9f, 0.3f));
    Mesh box = MeshFactory::Box({1.0f, 1.0f, 1.0f});
    Mesh big = MeshFactory::Box({3.0f, 3.0f, 1.0f});
    for (bool nearFirst : {true, false}) {
        // Each round has its own world and pipeline, so nothing from the other order remains. The
        // fixture's world is not stepped here; only its target and material are borrowed.
        TestWorld w;
        RenderPipeline p{w.loop};
        GameObject& cam = w.scene.CreateGameObject("camera");
        cam.transform().SetPosition({0, 0, -3.5f});
        auto& c = cam.AddComponent<Camera>();
        c.SetTargetTexture(&target, {Size, Size});
        auto add = [&](const char* name, Mesh& mesh, Material& m, float z) {
            GameObject& go = w.scene.CreateGameObject(name);
            go.transform().SetPosition({0, 0, z});
            auto& r = go.AddComponent<MeshRenderer>();
            r.SetMesh(&mesh);
            r.SetMaterial(&m);
        };
        if (nearFirst) {
            add("near", box, toon, 0.0f);
            add("far", big, far, 2.0f);
        } else {
            add("far", big, far, 2.0f);
            add("near", box, toon, 0.0f);
        }
        p.Prepare(w.scene);
        w.Step();
        std::vector<Color32> px = target.ReadPixels32();
        EXPECT_LT(HueDistance(Hue(At(px, 32, 32)), Hue(Color32::FromColor(toon.color()))), 8.0f)
            << (nearFirst ? "near first" : "far first") << ": " << Describe(At(px, 32, 32));
        // Seen from z = -3.5, the near box's front face reaches 0.5 / 3 = 0.17 above the axis per
        // unit of distance and the far one's 1.5 / 5 = 0.3. Row 45 is picked to fall between the
        // two.
        EXPECT_LT(HueDistance(Hue(At(px, 32, 45)), Hue(Color32::FromColor(far.color()))), 8.0f)
            << "the far box shows around the near one";
    }
}

TEST_F(PipelineTest, FullBlendShapeWeightSquashesTheSilhouette) {
    const int squash = MeshFactory::AddSquashBlendShape(capsule, "squash", 0.5f);
    MeshRenderer& r = AddRenderer("capsule", capsule, toon);
    // Scans from the highest row down and returns the first one with a drawn pixel, or -1 for an
    // empty picture. Row 0 is the bottom, so a larger result means a taller shape.
    auto topRow = [](const std::vector<Color32>& px) {
        for (int y = Size - 1; y >= 0; --y) {
            for (int x = 0; x < Size; ++x) {
                if (!IsBackground(At(px, x, y))) {
                    return y;
                }
            }
        }
        return -1;
    };
    std::vector<Color32> rest = Frame();
    r.SetBlendShapeWeight(squash, 100.0f);
    std::vector<Color32> squashed = Frame();
    EXPECT_EQ(r.GetBlendShapeWeight(squash), 100.0f);
    EXPECT_NE(CountNotBackground(rest), CountNotBackground(squashed));
    // Half as tall, standing on the same base: the top comes down by about a quarter of the frame.
    EXPECT_LT(topRow(squashed), topRow(rest) - 8) << topRow(rest) << " -> " << topRow(squashed);
    r.SetBlendShapeWeight(squash, 0.0f);
    // Compares every pixel: going back to weight 0 must restore the rest shape exactly, with
    // nothing left over from the squashed one.
    EXPECT_EQ(Frame(), rest);
}

// Weights run from 0 to 100: 250 is stored as 100 and -3 as 0. An index the mesh does not have is
// refused with a warning and then reads back as 0.
TEST_F(PipelineTest, BlendShapeWeightsOutOfRangeAreClampedOrRefused) {
    const int squash = MeshFactory::AddSquashBlendShape(capsule, "squash", 0.5f);
    MeshRenderer& r = AddRenderer("capsule", capsule, toon);
    r.SetBlendShapeWeight(squash, 250.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(squash), 100.0f);
    r.SetBlendShapeWeight(squash, -3.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(squash), 0.0f);
    LogCapture log;
    // The squash shape is the capsule's only one and has index 0, so this asks for index 1, the
    // number in the expected message.
    r.SetBlendShapeWeight(squash + 1, 50.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "has no blend shape 1"), 1u);
    EXPECT_EQ(r.GetBlendShapeWeight(squash + 1), 0.0f);
}

// The mesh is edited in place and keeps its address, so an upload looked up by address alone would
// still show the small box.
TEST_F(PipelineTest, ChangedMeshIsUploadedAgain) {
    Mesh box = MeshFactory::Box({1.0f, 1.0f, 1.0f});
    AddRenderer("box", box, toon);
    const int small = CountNotBackground(Frame());
    std::vector<glm::vec3> bigger = box.positions();
    for (glm::vec3& p : bigger) {
        p *= 2.0f;
    }
    box.SetPositions(std::move(bigger));
    const int large = CountNotBackground(Frame());
    // Doubling moves the front face from 3 to 2.5 units away and its half size from 0.5 to 1, so
    // it looks 2.4 times as wide and covers about 5.8 times the area. A factor of 3 leaves room
    // for pixel rounding.
    EXPECT_GT(large, small * 3) << small << " -> " << large;
}

// Both cameras clear the same target, so the colour left at the end tells which one drew last.
TEST_F(PipelineTest, CamerasDrawInIncreasingDepth) {
    GameObject& second = world.scene.CreateGameObject("second camera");
    auto& other = second.AddComponent<Camera>();
    other.SetTargetTexture(&target, {Size, Size});
    other.SetBackgroundColor(Color(1.0f, 0.0f, 0.0f));
    struct Case {
        int firstDepth;
        int otherDepth;
        Color32 expected;
    };
    // Depths 0 and 1 put the red camera last. With 2 and 1 the fixture's camera is last, although
    // it was created first.
    for (Case c : {Case{0, 1, Color32(255, 0, 0)}, Case{2, 1, Background32()}}) {
        camera->SetDepth(c.firstDepth);
        other.SetDepth(c.otherDepth);
        std::vector<Color32> px = Frame();
        EXPECT_EQ(pipeline.camerasRendered(), 2);
        EXPECT_EQ(At(px, 10, 10), c.expected) << Describe(At(px, 10, 10));
    }
}

TEST_F(PipelineTest, ScreenshotOfAnOffscreenCameraHasItsTargetSize) {
    RenderTexture shot(300, 200);
    camera->SetTargetTexture(&shot, {300, 200});
    AddRenderer("capsule", capsule, toon);
    // The returned pixels are ignored: Frame() reads the fixture's target, which this camera no
    // longer draws to.
    Frame();
    const auto file = TempDir() / "shot.png";
    ScreenCapture::CaptureToPng(&shot, file);
    auto image = Texture2D::FromFile(file, true);
    EXPECT_EQ(image->width(), 300);
    EXPECT_EQ(image->height(), 200);
    // A corner must show the background and the centre the capsule, so a file of the right size
    // but without the picture fails.
    EXPECT_EQ(Color32::FromColor(image->GetPixel(0, 0)), Background32());
    EXPECT_NE(Color32::FromColor(image->GetPixel(150, 100)), Background32());
}

TEST_F(PipelineTest, OutputTargetTakesWhatScreenCamerasDrawAtTheOverriddenScreenSize) {
    // The override is static and would reach later tests. The destructor removes it even when the
    // test ends early by an exception.
    struct Restore {
        ~Restore() { Camera::OverrideScreenSize(std::nullopt); }
    } restore;
    // The fixture's camera draws to the screen; a second one keeps its own texture.
    camera->SetTargetTexture(nullptr, {0, 0});
    GameObject& second = world.scene.CreateGameObject("second camera");
    auto& own = second.AddComponent<Camera>();
    own.SetTargetTexture(&target, {Size, Size});
    own.SetBackgroundColor(Color(1.0f, 0.0f, 0.0f));
    RenderTexture output(40, 30);
    // White is neither camera's background, so any surface that is left alone can be told from one
    // that was cleared.
    Fill(nullptr, Color::White());
    Fill(&target, Color::White());
    Fill(&output, Color::White());

    Camera::OverrideScreenSize(glm::ivec2(40, 30));
    // The new size is remembered but hidden while the override is set; it shows again once the
    // override is removed below.
    Camera::SetScreenSize(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight);  // a window resize
    EXPECT_EQ(Camera::ScreenSize(), glm::ivec2(40, 30));
    // `output` is local while the pipeline belongs to the fixture, so the target is set back to
    // null before the test ends.
    pipeline.SetOutputTarget(&output);
    Frame();
    const std::vector<Color32> picture = output.ReadPixels32();
    // All 1200 pixels must be background, which shows that the camera covered the whole output and
    // not a part of it.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), Background32()), 40 * 30);
    EXPECT_EQ(At(target.ReadPixels32(), 5, 5), Color32(255, 0, 0)) << "a camera with a texture keeps it";
    const auto screen = Graphics::ReadPixels32(nullptr, Rect(0, 0, 1, 1));
    EXPECT_EQ(screen[0], Color32(255, 255, 255)) << "the screen is left alone";

    // Back to the screen at the platform's size.
    pipeline.SetOutputTarget(nullptr);
    Camera::OverrideScreenSize(std::nullopt);
    EXPECT_EQ(Camera::ScreenSize(), glm::ivec2(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight));
    Frame();
    const auto drawn = Graphics::ReadPixels32(nullptr, Rect(0, 0, RenderEnvironment::ScreenWidth,
                                                            RenderEnvironment::ScreenHeight));
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Background32()),
              RenderEnvironment::ScreenWidth * RenderEnvironment::ScreenHeight);
}

TEST_F(PipelineTest, NothingIsDrawnWhenDisabled) {
    AddRenderer("capsule", capsule, toon);
    // Filled with white, so that even a bare clear by the camera would be noticed.
    Fill(&target, Color::White());
    pipeline.SetEnabled(false);
    std::vector<Color32> px = Frame();
    EXPECT_EQ(pipeline.camerasRendered(), 0);
    EXPECT_EQ(At(px, 32, 32), Color32(255, 255, 255));
}

// Several scenes can be prepared before one step, and their cameras are all drawn in it. The inner
// block ends the life of the second scene, so its camera goes with it.
TEST_F(PipelineTest, CamerasOfAnUnloadedSceneAreForgotten) {
    {
        Scene other(world.loop, "Other");
        GameObject& go = other.CreateGameObject("camera");
        go.AddComponent<Camera>().SetTargetTexture(&target, {Size, Size});
        pipeline.Prepare(other);
        pipeline.Prepare(world.scene);
        world.Step();
        EXPECT_EQ(pipeline.camerasRendered(), 2);
    }
    // Stepped without Prepare(): the fixture's scene is still drawn, and the destroyed one must
    // have been dropped, or the pipeline would reach for a dead camera.
    world.Step();
    EXPECT_EQ(pipeline.camerasRendered(), 1);
}

TEST(RenderQueueTest, BlendingOrTransparentTagPutsAMaterialInTheTransparentQueue) {
    // Plain TEST cases do not run the fixture's SetUp(), so the context is checked here before
    // shaders are looked up.
    ASSERT_NE(RenderEnvironment::context(), nullptr) << RenderEnvironment::failure();
    Material toon(Shader::Find("Toon"));
    Material sprite(Shader::Find("UI/Sprite"));
    EXPECT_EQ(RenderQueue::Of(toon), RenderQueue::Geometry);
    EXPECT_TRUE(RenderQueueRange::opaque().Contains(RenderQueue::Of(toon)));
    EXPECT_EQ(RenderQueue::Of(sprite), RenderQueue::Transparent);
    EXPECT_TRUE(RenderQueueRange::transparent().Contains(RenderQueue::Of(sprite)));
}

TEST(RenderPassEventTest, NamesReadBack) {
    // Goes through the values one by one from 0, which needs the events to be numbered without
    // gaps and AfterRendering to be the last.
    for (int i = 0; i <= static_cast<int>(RenderPassEvent::AfterRendering); ++i) {
        auto event = static_cast<RenderPassEvent>(i);
        // Starts at the last event, so a parse that succeeds without writing its result is caught
        // for every earlier one.
        RenderPassEvent parsed = RenderPassEvent::AfterRendering;
        EXPECT_TRUE(TryParseRenderPassEvent(ToString(event), parsed)) << ToString(event);
        EXPECT_EQ(parsed, event);
    }
    RenderPassEvent unchanged = RenderPassEvent::BeforeRenderingOpaques;
    // A name that does not exist must return false and leave the caller's value alone.
    EXPECT_FALSE(TryParseRenderPassEvent("AfterOpaques", unchanged));
    EXPECT_EQ(unchanged, RenderPassEvent::BeforeRenderingOpaques);
}

TEST_F(PipelineTest, UnusedMeshUploadsAreTrimmed) {
    auto mesh = std::make_unique<Mesh>(MeshFactory::Box({1.0f, 1.0f, 1.0f}));
    MeshRenderer& r = AddRenderer("box", *mesh, toon);
    Frame();
    const int withBox = detail::GpuMeshCacheSize();
    // Detached before the mesh is destroyed, so the renderer is not left pointing at freed memory.
    r.SetMesh(nullptr);
    mesh.reset();
    // No frame is drawn between these calls, so nothing uses the box's upload and it can age out.
    for (int i = 0; i < 302; ++i) {
        detail::TrimGpuMeshes();
    }
    // Only a decrease is asked for, since other idle uploads may be trimmed along with the box.
    EXPECT_LT(detail::GpuMeshCacheSize(), withBox);
}

}  // namespace
