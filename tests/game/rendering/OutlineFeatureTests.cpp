/*
 * Draws small frames through the render pipeline and reads their pixels back to check the
 * depth-normals pass, the full-screen material pass and the outline they make together. One group
 * of tests adds features by hand or from the game's renderer asset, then compares pixels or looks
 * at a global texture from a probe pass in the middle of the frame. The other group gives
 * InstallFeatures the real asset or small JSON texts and checks the features that result, or the
 * error. A frame needs its pipeline prepared before the world steps, and the picture is read from
 * the fixture's shared target afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/PipelineFixture.h"
#include "engine/render/Shader.h"
#include "foundation/ConfigLoader.h"
#include "game/rendering/AntiAliasingFeature.h"
#include "game/rendering/BlitMaterialFeature.h"
#include "game/rendering/InstallFeatures.h"
#include "game/rendering/NormalsDepthFeature.h"

using namespace Engine;
using Outlines::BlitMaterialFeature;
using Outlines::NormalsDepthFeature;

namespace {

// The asset the game itself ships with, so an edit to its feature order, outline width or colour
// shows up in the tests below.
const std::filesystem::path RendererAsset = std::filesystem::path(PD_ASSETS_DIR) / "render" / "Renderer.json";

class OutlineFeatureTest : public PipelineTest {
protected:
    // Runs one frame through a pipeline of its own (the fixture's draws nothing until Frame() prepares it).
    std::vector<Color32> FrameWith(RenderPipeline& p) {
        // Prepare comes first because the step is what draws: the pipeline hangs on the world's
        // loop from its construction, and the target holds its picture once the step returns.
        p.Prepare(world.scene);
        world.Step();
        return target.ReadPixels32();
    }
};

TEST_F(OutlineFeatureTest, NormalsDepthFeatureIsSetUpAsTheOutlineNeedsIt) {
    auto& feature =
        static_cast<NormalsDepthFeature&>(pipeline.AddFeature(std::make_unique<NormalsDepthFeature>()));
    // The pass is there as soon as AddFeature returns, so its whole setup can be read without
    // drawing a frame.
    NormalsDepthFeature::RenderPass* pass = feature.renderPass();
    ASSERT_NE(pass, nullptr);
    // This event lies before AfterRenderingOpaques, where the game's outline runs, so the texture
    // is complete by then.
    EXPECT_EQ(pass->renderPassEvent, RenderPassEvent::AfterRenderingPrepasses);
    EXPECT_EQ(pass->material().shader().name(), "Hidden/Internal-DepthNormalsTexture");
    EXPECT_EQ(pass->destinationHandle().name, "_DepthNormalsTexture");
    EXPECT_EQ(pass->shaderTags(), std::vector<std::string>{"DepthOnly"});
    const FilteringSettings& f = pass->filteringSettings();
    EXPECT_EQ(f.renderQueueRange.lowerBound, RenderQueueRange::opaque().lowerBound);
    EXPECT_EQ(f.renderQueueRange.upperBound, RenderQueueRange::opaque().upperBound);
    // -1 has every bit set, so no layer is filtered out; the rendering layer mask below says the
    // same in unsigned form.
    EXPECT_EQ(f.layerMask, -1);
    EXPECT_EQ(f.renderingLayerMask, 0xFFFFFFFFu);
    EXPECT_FALSE(f.excludeMotionVectorObjects);
}

// Draws two capsules side by side, only the left one with a DepthOnly pass, and samples the
// texture at pixels picked for each. The capsule centres mirror each other about column 32: the
// left one is near column 19, the right one near 45.
TEST_F(OutlineFeatureTest, DepthNormalsAreBlackWhereNothingIsDrawnAndEncodedOnTheCapsule) {
    pipeline.AddFeature(std::make_unique<NormalsDepthFeature>());
    // A second capsule whose shader has no DepthOnly pass stays out of the texture.
    Material unlit{Shader::Find("Test/UnlitColor")};
    AddRenderer("toon", capsule, toon, {-0.8f, 0.0f, 0.0f});
    AddRenderer("unlit", capsule, unlit, {0.8f, 0.0f, 0.0f});
    auto& probe = static_cast<PassesFeature&>(pipeline.AddFeature(std::make_unique<PassesFeature>()));
    const int id = Shader::PropertyToID("_DepthNormalsTexture");
    std::vector<Color32> seen;
    RenderTextureDescriptor desc;
    // The texture has to be read inside the frame: it is a global property only while the camera
    // renders, and the last check of this test finds it gone. The descriptor and pixels are
    // therefore copied out to locals here.
    probe.Add(RenderPassEvent::AfterRenderingOpaques).execute = [&](RenderContext& c) {
        auto* texture = dynamic_cast<RenderTexture*>(Shader::globalProperties().GetTexture(id));
        // A failed ASSERT in a lambda leaves only the lambda. The test body goes on, and the size
        // check after Frame() stops it, since seen is still empty.
        ASSERT_NE(texture, nullptr);
        desc = texture->descriptor();
        EXPECT_EQ(desc.width, c.cameraTargetDescriptor().width);
        EXPECT_EQ(desc.height, c.cameraTargetDescriptor().height);
        EXPECT_EQ(desc.colorFormat, c.cameraTargetDescriptor().colorFormat);
        EXPECT_EQ(desc.depthBufferBits, c.cameraTargetDescriptor().depthBufferBits);
        seen = texture->ReadPixels32();
    };
    Frame();
    // Guards the pixel lookups below, and also fails when the probe never ran.
    ASSERT_EQ(seen.size(), static_cast<size_t>(Size * Size));
    // With point filtering a reader gets one texel's encoded bytes as written, never a blend of
    // two neighbours' normals and depths.
    EXPECT_EQ(desc.filterMode, FilterMode::Point);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{32, 60}}) {
        EXPECT_EQ(At(seen, x, y), Color32(0, 0, 0, 255)) << "nothing at " << x << "," << y;
    }
    // Column 45 is the middle of the unlit capsule, so black here means the capsule was skipped,
    // not missed by the sample.
    EXPECT_EQ(At(seen, 45, 32), Color32(0, 0, 0, 255)) << "no DepthOnly pass, not drawn";
    // Across the capsule's middle the view normal's y is 0 (0.5 encoded) and x turns from left to right.
    const Color32 leftSide = At(seen, 13, 32);
    // Columns 13 and 25 lie six pixels to either side of the left capsule's middle, so their
    // normals lean in opposite directions.
    const Color32 rightSide = At(seen, 25, 32);
    for (const Color32& c : {leftSide, rightSide}) {
        EXPECT_GT(c.b, 0) << "geometry never has a zero depth byte: " << Describe(c);
        // An encoded 0.5 is 127.5 of 255, hence 128; the margin of 8 allows for pixel centres
        // lying slightly off the middle.
        EXPECT_NEAR(c.g, 128, 8) << Describe(c);
    }
    // Both limits are 28 away from the neutral 128, so each side must lean clearly its own way.
    // Swapped or flat normals fail.
    EXPECT_LT(leftSide.r, 100) << Describe(leftSide);
    EXPECT_GT(rightSide.r, 156) << Describe(rightSide);
    EXPECT_EQ(Shader::globalProperties().GetTexture(id), nullptr) << "released after the camera";
}

// Index -1 runs both passes, red and then green added on top, which gives yellow; index 0 stops
// after red. The scene has no renderers, so the sampled pixel shows the material's work alone.
TEST_F(OutlineFeatureTest, BlitMaterialFeatureRunsTheChosenPassesOfItsMaterial) {
    Material redThenGreen{Shader::Find("Test/RedThenGreen")};
    struct Case {
        int passIndex;
        Color32 expected;
    };
    // (Pass 1 alone adds green to the temporary's undefined content: no case for it.)
    for (Case c : {Case{-1, Color32(255, 255, 0)}, Case{0, Color32(255, 0, 0)}}) {
        // Each case has its own pipeline, which goes away at the end of the turn, so one case's
        // feature cannot draw into the next.
        RenderPipeline p{world.loop};
        auto feature = std::make_unique<BlitMaterialFeature>("Tint");
        // The settings hold a plain pointer: the material stays the test's own and is declared
        // outside the loop so that it outlives every pipeline using it.
        feature->settings.material = &redThenGreen;
        feature->settings.materialPassIndex = c.passIndex;
        feature->settings.renderEvent = RenderPassEvent::BeforeRenderingPostProcessing;
        auto& f = static_cast<BlitMaterialFeature&>(p.AddFeature(std::move(feature)));
        EXPECT_EQ(f.Material(), &redThenGreen);
        EXPECT_EQ(f.renderPass()->profilingName(), "Tint");
        EXPECT_EQ(f.renderPass()->materialPassIndex(), c.passIndex);
        EXPECT_EQ(f.renderPass()->renderPassEvent, RenderPassEvent::BeforeRenderingPostProcessing);
        EXPECT_EQ(f.renderPass()->tempTextureHandle().name, "_TempBlitMaterialTexture");

        std::vector<Color32> px = FrameWith(p);
        EXPECT_EQ(At(px, 10, 10), c.expected) << "pass " << c.passIndex << ": " << Describe(At(px, 10, 10));
        // The temporary texture must not stay bound as a global once the frame is over.
        EXPECT_EQ(Shader::globalProperties().GetTexture(f.renderPass()->tempTextureHandle().id), nullptr);
    }
}

TEST_F(OutlineFeatureTest, BlitMaterialFeatureWithoutMaterialLeavesThePictureAlone) {
    RenderPipeline p{world.loop};
    p.AddFeature(std::make_unique<BlitMaterialFeature>());
    AddRenderer("capsule", capsule, toon);
    std::vector<Color32> plain = Frame();
    // Capturing starts after the plain frame, so the single warning has to come from the pipeline
    // with the empty feature.
    LogCapture log;
    EXPECT_EQ(FrameWith(p), plain);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no material"), 1u);
}

// Takes the plain frame as the map of the silhouette, then sorts the pixels outside it by
// distance: those touching it must be dark, those far from it unchanged.
TEST_F(OutlineFeatureTest, OutlineDarkensJustOutsideTheSilhouetteOnly) {
    // A light background, so that dark means outline.
    const Color32 light(230, 230, 242);
    camera->SetBackgroundColor(light.ToColor());
    AddRenderer("capsule", capsule, toon);
    const std::vector<Color32> plain = Frame();
    // Frame() has prepared the fixture's pipeline, which would otherwise draw into the same target
    // at the next step as well.
    pipeline.SetEnabled(false);
    RenderPipeline outlined{world.loop};
    Outlines::InstallFeatures(outlined, RendererAsset);
    // The outline as its pass draws it: the anti-aliasing after it softens its outer pixels (its own test).
    outlined.GetFeature<Outlines::AntiAliasingFeature>()->SetActive(false);
    const std::vector<Color32> px = FrameWith(outlined);

    // Anything that is not background colour counts as capsule. Coordinates off the picture count
    // as outside, so the neighbour searches below need no bounds checks of their own.
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < Size && y < Size && !(At(plain, x, y) == light);
    };
    // Weighted brightness on a 0 to 255 scale: the background comes to about 231, far above the
    // limit of 60.
    auto dark = [](const Color32& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b < 60.0f; };
    int ring = 0;
    int darkRing = 0;
    int farAway = 0;
    int changedFarAway = 0;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            if (inside(x, y)) {
                continue;
            }
            bool touches = inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1);
            bool near = false;
            // Searches the 9 by 9 block around the pixel. Pixels that are near without touching,
            // diagonal neighbours among them, go into neither count, because the outline may or
            // may not reach them.
            for (int dy = -4; dy <= 4 && !near; ++dy) {
                for (int dx = -4; dx <= 4 && !near; ++dx) {
                    near = inside(x + dx, y + dy);
                }
            }
            if (touches) {
                ++ring;
                darkRing += dark(At(px, x, y)) ? 1 : 0;
            } else if (!near) {
                ++farAway;
                changedFarAway += At(px, x, y) == At(plain, x, y) ? 0 : 1;
            }
        }
    }
    // Without a minimum, an empty picture would pass with zero dark pixels of zero. The next check
    // rounds down: a ring of 41 needs 36 dark pixels.
    ASSERT_GT(ring, 40);
    EXPECT_GE(darkRing, ring * 9 / 10) << darkRing << " of " << ring << " pixels around the capsule are dark";
    EXPECT_GT(farAway, 1000);
    EXPECT_EQ(changedFarAway, 0) << "the background away from the capsule keeps its colour";
    EXPECT_EQ(At(px, 32, 32), At(plain, 32, 32)) << "the middle of the capsule is not outlined";
    EXPECT_FALSE(dark(At(px, 32, 32)));
}

// The line width is meant for a reference picture size: another size scales it by the smaller of its two
// ratios, and no reference keeps it as given.
TEST_F(OutlineFeatureTest, OutlineWidthFollowsThePictureSizeAgainstItsReference) {
    camera->SetBackgroundColor(Color(0.9f, 0.9f, 0.95f, 1.0f));
    AddRenderer("capsule", capsule, toon);
    pipeline.SetEnabled(false);
    RenderPipeline outlined{world.loop};
    Outlines::InstallFeatures(outlined, RendererAsset);
    // Index 1 is the outline's place in the asset. Casting to a reference throws if another
    // feature stands there, instead of yielding a null pointer.
    Material& material = *dynamic_cast<BlitMaterialFeature&>(*outlined.features().at(1)).Material();
    // Sets both properties on every call, since the material keeps its values from one frame to
    // the next.
    const auto frame = [&](float width, glm::vec4 reference) {
        material.SetFloat("_OutlineWidth", width);
        material.SetVector("_OutlineReferenceSize", reference);
        return FrameWith(outlined);
    };
    const std::vector<Color32> thin = frame(2, glm::vec4(0));
    const std::vector<Color32> thick = frame(4, glm::vec4(0));
    // The cases below only tell the two widths apart if their pictures differ.
    ASSERT_NE(thin, thick);
    struct Case {
        const char* what;
        float width;
        glm::vec4 reference;
        bool likeThin;
    };
    // The drawn width is the given width times the smaller of picture size over reference size. In
    // the second case the ratios are 0.5 and 2, so 4 becomes 2 and looks thin; the larger ratio
    // would give 8. In the last, both ratios are 2 and a width of 2 becomes 4.
    for (const Case& c :
         {Case{"twice the reference: half the width", 4, glm::vec4(2 * Size, 2 * Size, 0, 0), true},
          Case{"the smaller ratio counts", 4, glm::vec4(2 * Size, Size / 2, 0, 0), true},
          Case{"the reference size itself", 4, glm::vec4(Size, Size, 0, 0), false},
          Case{"half the reference: twice the width", 2, glm::vec4(Size / 2, Size / 2, 0, 0), false}}) {
        EXPECT_EQ(frame(c.width, c.reference), c.likeThin ? thin : thick) << c.what;
    }
}

// ---- the renderer asset

class InstallFeaturesTest : public OutlineFeatureTest {
protected:
    std::filesystem::path Write(const std::string& text) {
        auto path = TempDir() / "Renderer.json";
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path is returned. Each call in a test overwrites the previous text.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(InstallFeaturesTest, TheGamesRendererAssetInstallsDepthNormalsThenOutlineThenAntiAliasing) {
    Outlines::InstallFeatures(pipeline, RendererAsset);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(pipeline.features().size(), 3u);
    auto* normals = dynamic_cast<NormalsDepthFeature*>(pipeline.features()[0].get());
    auto* outline = dynamic_cast<BlitMaterialFeature*>(pipeline.features()[1].get());
    auto* smoothing = dynamic_cast<Outlines::AntiAliasingFeature*>(pipeline.features()[2].get());
    ASSERT_NE(normals, nullptr);
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(smoothing, nullptr);
    EXPECT_EQ(smoothing->name(), "AntiAliasing");
    EXPECT_TRUE(smoothing->isActive());
    ASSERT_NE(smoothing->Material(), nullptr);
    EXPECT_EQ(smoothing->Material()->shader().name(), "AntiAliasing");
    EXPECT_EQ(smoothing->settings.materialPassIndex, -1);
    EXPECT_EQ(normals->name(), "NormalsDepth");
    EXPECT_EQ(outline->name(), "Outline");
    EXPECT_EQ(outline->renderPass()->profilingName(), "Outline");
    EXPECT_EQ(outline->settings.materialPassIndex, -1);
    EXPECT_EQ(outline->settings.renderEvent, RenderPassEvent::AfterRenderingOpaques);
    ASSERT_NE(outline->Material(), nullptr);
    EXPECT_EQ(outline->Material()->shader().name(), "Outline");
    EXPECT_EQ(outline->Material()->GetFloat("_OutlineWidth"), 3.0f);
    const Color c = outline->Material()->GetColor("_OutlineColor");
    // The channels are 43/255 and 54/255, which floats cannot hold exactly, hence the tolerance;
    // the width 3 and alpha 1 are exact.
    EXPECT_NEAR(c.r, 0x2B / 255.0f, 1e-6f);
    EXPECT_NEAR(c.b, 0x36 / 255.0f, 1e-6f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST_F(InstallFeaturesTest, OptionalFieldsTakeTheFeaturesDefaults) {
    // The first feature gives only its type, which then serves as its name too. The second is
    // switched off but still gets its material built.
    Outlines::InstallFeatures(pipeline, Write(R"({"features": [
        {"type": "BlitMaterialFeature"},
        {"type": "BlitMaterialFeature", "active": false,
         "settings": {"material": {"shader": "Test/RedThenGreen", "properties": {"_V": [1, 2, 3]}}}}]})"));
    ASSERT_EQ(pipeline.features().size(), 2u);
    auto& first = dynamic_cast<BlitMaterialFeature&>(*pipeline.features()[0]);
    auto& second = dynamic_cast<BlitMaterialFeature&>(*pipeline.features()[1]);
    EXPECT_EQ(first.name(), "BlitMaterialFeature");
    EXPECT_EQ(first.Material(), nullptr);
    EXPECT_EQ(first.settings.materialPassIndex, -1);
    EXPECT_EQ(first.settings.renderEvent, RenderPassEvent::AfterRenderingOpaques);
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
    // A list of three numbers fills the vector's first three parts, and the fourth becomes 1.
    EXPECT_EQ(second.Material()->GetVector("_V"), glm::vec4(1, 2, 3, 1));
}

// All cases share one pipeline, which works only because a failed install leaves it empty. The
// case with a good NormalsDepthFeature ahead of a bad entry shows that nothing is added until the
// whole list has been read.
TEST_F(InstallFeaturesTest, BadDataNamesTheFileAndFieldAndAddsNothing) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The number cases each overflow a different type: 1e400 a double, 1e39 a float (the largest
    // is about 3.4e38) though not a double, and 4294967296 a 32-bit integer, where it would wrap
    // to 0 and pass for a valid pass index.
    const Case cases[] = {
        {"{", "malformed JSON"},
        {R"({"features": 3})", R"(field "features": expected an array)"},
        {R"({})", R"(field "features": missing)"},
        {R"({"features": [{"name": "x"}]})", R"(field "features[0].type": missing)"},
        {R"({"features": [{"type": "Bloom"}]})", R"(field "features[0].type": unknown feature type "Bloom")"},
        {R"({"features": [{"type": "NormalsDepthFeature"}, {"type": "BlitMaterialFeature",
            "settings": {"renderEvent": "Later"}}]})",
         R"(field "features[1].settings.renderEvent": unknown event "Later")"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {}}}]})",
         R"(field "features[0].settings.material.shader": missing)"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {"shader": "NoSuch"}}}]})",
         R"(field "features[0].settings.material.shader": shader "NoSuch" cannot be used)"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {"shader": "Outline",
            "properties": {"_OutlineColor": "dark"}}}}]})",
         R"(field "features[0].settings.material.properties._OutlineColor": expected a colour)"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {"shader": "Outline"},
            "materialPassIndex": 1}}]})",
         R"(field "features[0].settings.materialPassIndex": expected -1 (every pass) or a pass)"},
        {R"({"features": [{"type": "AntiAliasingFeature", "settings": {"material": {"shader": "AntiAliasing"},
            "materialPassIndex": 1}}]})",
         R"(field "features[0].settings.materialPassIndex": expected -1 (every pass) or a pass)"},
        {R"({"features": [{"type": "AntiAliasingFeature", "settings": {"material": {"shader": "NoSuch"}}}]})",
         R"(field "features[0].settings.material.shader": shader "NoSuch" cannot be used)"},
        {R"({"features": [{"type": "BlitMaterialFeature", "active": "yes"}]})",
         R"(field "features[0].active": expected true or false)"},
        {"{\"features\": [\n 1e400]}", "number out of range at line 2, column 2: 1e400"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {"shader": "Outline"},
            "materialPassIndex": 4294967296}}]})",
         R"(field "features[0].settings.materialPassIndex": expected an integer, got 4294967296)"},
        {R"({"features": [{"type": "BlitMaterialFeature", "settings": {"material": {"shader": "Outline",
            "properties": {"_OutlineWidth": 1e39}}}}]})",
         R"(field "features[0].settings.material.properties._OutlineWidth": the number 1e+39 is out of range)"},
    };
    for (const Case& c : cases) {
        const auto path = Write(c.text);
        try {
            Outlines::InstallFeatures(pipeline, path);
            // Reached only when the install did not throw. An exception of another type is not
            // caught here and fails the test as a whole.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const Configs::ConfigError& e) {
            const std::string message = e.what();
            // The path must open the message, while the expected text may stand anywhere after it.
            EXPECT_TRUE(message.starts_with(path.string() + ": ")) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
        EXPECT_TRUE(pipeline.features().empty()) << c.text;
    }
    // A file that cannot be opened gives the same error type as bad content, so callers need one
    // handler.
    EXPECT_THROW(Outlines::InstallFeatures(pipeline, TempDir() / "missing.json"), Configs::ConfigError);
}

}  // namespace
