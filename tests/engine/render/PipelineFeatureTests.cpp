/*
 * Runs whole frames through the render pipeline with passes made of lambdas, and records when each
 * is called and what the targets hold at that moment. Tests register passes on the fixture's
 * feature and drawers on the pipeline, call Frame, then compare the recorded order, the counters
 * or the returned pixels. The lambdas capture test locals by reference, so a registered pass has
 * to run while those locals live. Temporary targets and global textures can outlast a single pass,
 * so their release is checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "engine/core/Log.h"
#include "engine/render/RendererFeature.h"

using namespace Engine;

namespace {

class PipelineFeatureTest : public PipelineTest {
protected:
    // The pipeline owns the feature; the cast restores the type that was just passed in, so the
    // tests can reach its passes directly.
    PassesFeature& feature =
        static_cast<PassesFeature&>(pipeline.AddFeature(std::make_unique<PassesFeature>()));
};

TEST_F(PipelineFeatureTest, PassesAndDrawersRunAtTheirStagesInOrder) {
    AddRenderer("capsule", capsule, toon);
    std::vector<std::string> order;
    int setups = 0;
    int cleanups = 0;
    // Added last event first: the pipeline orders them by event.
    for (int e = static_cast<int>(RenderPassEvent::AfterRendering); e >= 0; --e) {
        auto event = static_cast<RenderPassEvent>(e);
        LambdaPass& pass = feature.Add(event);
        pass.setup = [&](RenderContext&) {
            EXPECT_TRUE(order.empty()) << "set-up comes before anything runs";
            ++setups;
        };
        // The event is copied because the loop variable is gone when the pass runs; order is
        // shared by reference.
        pass.execute = [&order, event](RenderContext&) { order.emplace_back(ToString(event)); };
        pass.cleanup = [&](RenderContext&) {
            // Eight events plus three drawers make eleven entries.
            EXPECT_EQ(order.size(), 11u) << "clean-up comes after everything ran";
            ++cleanups;
        };
    }
    pipeline.AddWorldSpaceDrawer([&](RenderContext&) { order.emplace_back("world"); });
    pipeline.AddParticleDrawer([&](RenderContext&) { order.emplace_back("particles"); });
    pipeline.AddScreenSpaceDrawer([&](RenderContext&) { order.emplace_back("screen"); });
    // The opaque meshes are drawn between the world-space drawers and AfterRenderingOpaques.
    Color32 beforeOpaques;
    Color32 afterOpaques;
    // Added after the recording passes and without set-up or clean-up, so the counts below stay at
    // eight.
    feature.Add(RenderPassEvent::BeforeRenderingOpaques).execute = [&](RenderContext& c) {
        beforeOpaques = c.cameraColorTarget().ReadPixels32(Rect(32, 32, 1, 1)).at(0);
    };
    feature.Add(RenderPassEvent::AfterRenderingOpaques).execute = [&](RenderContext& c) {
        afterOpaques = c.cameraColorTarget().ReadPixels32(Rect(32, 32, 1, 1)).at(0);
    };

    Frame();
    const std::vector<std::string> expected = {
        "BeforeRenderingPrepasses",
        "AfterRenderingPrepasses",
        "BeforeRenderingOpaques",
        "world",
        "AfterRenderingOpaques",
        "BeforeRenderingTransparents",
        "particles",
        "AfterRenderingTransparents",
        "BeforeRenderingPostProcessing",
        "screen",
        "AfterRendering",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(setups, 8);
    EXPECT_EQ(cleanups, 8);
    EXPECT_EQ(feature.created, 1);
    EXPECT_TRUE(IsBackground(beforeOpaques)) << Describe(beforeOpaques);
    EXPECT_FALSE(IsBackground(afterOpaques)) << Describe(afterOpaques);
}

// Both run in the first frame and not in the second, so each count must stop at one.
TEST_F(PipelineFeatureTest, InactiveFeatureAndRemovedDrawerAddNothing) {
    int runs = 0;
    int drawn = 0;
    feature.Add(RenderPassEvent::AfterRenderingOpaques).execute = [&](RenderContext&) { ++runs; };
    auto id = pipeline.AddWorldSpaceDrawer([&](RenderContext&) { ++drawn; });
    Frame();
    feature.SetActive(false);
    pipeline.RemoveDrawer(id);
    Frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(drawn, 1);
}

TEST_F(PipelineFeatureTest, ConfiguredTargetIsBoundAndClearedBeforeExecute) {
    const int id = Shader::PropertyToID("_TestTarget");
    RenderTexture* seen = nullptr;
    LambdaPass& pass = feature.Add(RenderPassEvent::AfterRenderingPrepasses);
    pass.setup = [&](RenderContext& c) {
        // Also publishes the texture as a global under the same id, so shaders can sample it by
        // name until it is released.
        RenderTexture* t = c.GetTemporaryRT(id, c.cameraTargetDescriptor(), FilterMode::Point);
        EXPECT_EQ(t->descriptor().width, Size);
        EXPECT_EQ(t->descriptor().filterMode, FilterMode::Point);
        EXPECT_EQ(Shader::globalProperties().GetTexture(id), t);
        // The target and the clear are declared in set-up; the pipeline binds and clears before
        // execute, which itself does neither.
        pass.ConfigureTarget(t);
        pass.ConfigureClear(ClearFlag::All, Color(0, 1, 0, 1));
    };
    pass.execute = [&](RenderContext& c) {
        seen = Graphics::activeRenderTarget();
        EXPECT_EQ(seen, c.TemporaryRT(id));
        EXPECT_EQ(seen->ReadPixels32(Rect(5, 5, 1, 1)).at(0), Color32(0, 255, 0));
    };
    pass.cleanup = [&](RenderContext& c) { c.ReleaseTemporaryRT(id); };

    std::vector<Color32> px = Frame();
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(IsBackground(At(px, 5, 5))) << "the camera's picture is not the pass's target";
    EXPECT_EQ(Shader::globalProperties().GetTexture(id), nullptr) << "released with the camera";
    // Taken after one frame, when the pool has what it needs; the second frame must not enlarge
    // it.
    const int pool = RenderTexture::temporaryPoolSize();
    Frame();
    EXPECT_EQ(RenderTexture::temporaryPoolSize(), pool) << "temporaries are reused, frame after frame";
}

TEST_F(PipelineFeatureTest, TemporaryStillHeldAtTheEndIsReleasedWithAWarning) {
    const int id = Shader::PropertyToID("_ForgottenTexture");
    // No clean-up is set, so the texture is still held when the frame ends.
    feature.Add(RenderPassEvent::AfterRenderingOpaques).execute = [&](RenderContext& c) {
        c.GetTemporaryRT(id, c.cameraTargetDescriptor(), FilterMode::Bilinear);
    };
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Warning, "_ForgottenTexture"), 1u);
    EXPECT_EQ(Shader::globalProperties().GetTexture(id), nullptr);
}

TEST_F(PipelineFeatureTest, DrawRenderersAdmitsWhatTheFilterAndTagsAllow) {
    Material white{Shader::Find("Test/UnlitColor")};
    white.SetColor(Color::White());
    MeshRenderer& left = AddRenderer("left", capsule, toon, {-0.8f, 0.0f, 0.0f});
    MeshRenderer& right = AddRenderer("right", capsule, toon, {0.8f, 0.0f, 0.0f});
    // These are bit masks: 1u and 2u are separate bits, and independent of the layer number set
    // below, which the filter sees as 1 << 3.
    left.SetRenderingLayerMask(1u);
    right.SetRenderingLayerMask(2u);
    right.gameObject().SetLayer(3);

    struct Case {
        const char* what;
        FilteringSettings filter;
        std::vector<std::string> tags;
        int drawn;
        bool leftWhite;
        bool rightWhite;
    };
    const Case cases[] = {
        {"everything", {RenderQueueRange::opaque()}, {}, 2, true, true},
        {"layer 3", {RenderQueueRange::opaque(), 1 << 3}, {}, 1, false, true},
        {"rendering layer 1", {RenderQueueRange::all(), -1, 1u}, {}, 1, true, false},
        {"transparent queue", {RenderQueueRange::transparent()}, {}, 0, false, false},
        {"DepthOnly tag", {RenderQueueRange::opaque()}, {"DepthOnly"}, 2, true, true},
        {"a tag nobody has", {RenderQueueRange::opaque()}, {"ShadowCaster"}, 0, false, false},
    };
    for (const Case& c : cases) {
        // Tells a pass that did not run (-1) from one that drew nothing (0).
        int drawn = -1;
        // Earlier passes hold references to a `drawn` that no longer exists, and would paint their
        // white again.
        feature.passes.clear();
        feature.Add(RenderPassEvent::AfterRenderingOpaques).execute = [&](RenderContext& ctx) {
            DrawingSettings drawing;
            drawing.shaderTags = c.tags;
            drawing.overrideMaterial = &white;
            drawn = ctx.DrawRenderers(c.filter, drawing);
        };
        std::vector<Color32> px = Frame();
        EXPECT_EQ(drawn, c.drawn) << c.what;
        // Pixels (19,32) and (45,32) lie on the left and the right capsule. Pure white there shows
        // that the override material was used; the cases that expect false rely on the toon
        // shading giving another colour.
        EXPECT_EQ(At(px, 19, 32) == Color32(255, 255, 255), c.leftWhite) << c.what;
        EXPECT_EQ(At(px, 45, 32) == Color32(255, 255, 255), c.rightWhite) << c.what;
    }
}

}  // namespace
