/*
 * Exercises the one offscreen OpenGL ES context that the render tests share: its identity, its
 * resizable default framebuffer and its refusal of a second context. Because the context is
 * shared, a test that changes it has to put it back before it ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"

using namespace Engine;

namespace {

class HeadlessGraphicsContextTest : public RenderTest {};

TEST_F(HeadlessGraphicsContextTest, IsAGles3ContextWithAnOffscreenScreen) {
    HeadlessGraphicsContext* ctx = RenderEnvironment::context();
    EXPECT_EQ(GraphicsContext::Current(), ctx);
    EXPECT_THAT(ctx->description(), ::testing::HasSubstr("OpenGL ES 3"));
    EXPECT_EQ(ctx->DefaultFramebufferSize(),
              glm::ivec2(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight));
    EXPECT_NE(ctx->DefaultFramebuffer(), 0u);  // not the window-system framebuffer: there is none
}

TEST_F(HeadlessGraphicsContextTest, ResizeChangesTheDefaultFramebuffer) {
    HeadlessGraphicsContext* ctx = RenderEnvironment::context();
    ctx->Resize(20, 10);
    EXPECT_EQ(Graphics::activeRenderTargetSize(), glm::ivec2(20, 10));
    Material fill(Shader::Find("Hidden/Color"));
    fill.SetColor(Color(1, 1, 0, 1));
    Graphics::Blit(nullptr, nullptr, &fill);
    // The request is clipped to the framebuffer: 20 x 10 leaves 200 pixels of the 10000 asked for.
    std::vector<Color32> px = Graphics::ReadPixels32(nullptr, Rect(0, 0, 100, 100));
    EXPECT_EQ(px.size(), 200u);
    EXPECT_EQ(px.back(), Color32(255, 255, 0, 255));
    // Restores the size that other tests rely on; the refused resize comes after it and must
    // change nothing.
    ctx->Resize(RenderEnvironment::ScreenWidth, RenderEnvironment::ScreenHeight);
    EXPECT_THROW(ctx->Resize(0, 10), GraphicsError);
}

TEST_F(HeadlessGraphicsContextTest, ASecondContextIsRefused) {
    EXPECT_THROW(HeadlessGraphicsContext(8, 8), GraphicsError);
    // The first one is unharmed.
    EXPECT_EQ(GraphicsContext::Current(), RenderEnvironment::context());
    RenderTexture rt(2, 2);
    Fill(&rt, Color(1, 0, 0, 1));
    EXPECT_EQ(rt.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Color32(255, 0, 0, 255));
}

}  // namespace
