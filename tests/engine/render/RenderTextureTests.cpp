/*
 * Checks the life of render textures: the pool that hands out temporaries, creation on use,
 * clipped reads and refused descriptions.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/GraphicsError.h"

using namespace Engine;

namespace {

class RenderTextureTest : public RenderTest {};

TEST_F(RenderTextureTest, TemporariesAreReusedBySize) {
    RenderTexture* a = RenderTexture::GetTemporary(16, 16);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture* b = RenderTexture::GetTemporary(16, 16);
    EXPECT_EQ(a, b);
    // The first one is still in use, so the same size must give a different texture here.
    RenderTexture* c = RenderTexture::GetTemporary(16, 16);  // b is still in use
    RenderTexture* d = RenderTexture::GetTemporary(16, 16, 0, TextureFormat::RGBA16F);
    EXPECT_NE(c, b);
    EXPECT_NE(d, b);
    EXPECT_EQ(d->format(), TextureFormat::RGBA16F);
    EXPECT_TRUE(b->IsCreated());
    for (RenderTexture* t : {b, c, d}) {
        RenderTexture::ReleaseTemporary(t);
    }
}

TEST_F(RenderTextureTest, PoolKeepsOnlyAFewReleasedTemporaries) {
    std::vector<RenderTexture*> many;
    for (int i = 0; i < 12; ++i) {
        // Heights run from 8 to 19, so each texture can be recognised by its size later.
        many.push_back(RenderTexture::GetTemporary(8, 8 + i));
    }
    // At least 12, as the pool may still hold textures released by earlier tests.
    EXPECT_GE(RenderTexture::temporaryPoolSize(), 12);
    for (RenderTexture* t : many) {
        RenderTexture::ReleaseTemporary(t);
    }
    EXPECT_EQ(RenderTexture::temporaryPoolSize(), 8);
    // The most recently released are the ones kept.
    RenderTexture* again = RenderTexture::GetTemporary(8, 19);
    // Height 19 was released last; of the twelve, only the last eight stay.
    EXPECT_EQ(again, many.back());
    RenderTexture::ReleaseTemporary(again);
}

TEST_F(RenderTextureTest, ReleasingWhatIsNotATemporaryInUseIsAnError) {
    LogCapture log;
    RenderTexture own(4, 4);
    RenderTexture::ReleaseTemporary(&own);
    RenderTexture* t = RenderTexture::GetTemporary(4, 4);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(t);
    // One error for a texture that never came from the pool, one for the second release of `t`.
    EXPECT_EQ(log.Count(LogLevel::Error, "not a temporary in use"), 2u);
}

TEST_F(RenderTextureTest, ReadPixelsIsClippedToTheTexture) {
    RenderTexture rt(8, 8);
    Fill(&rt, Color(1, 1, 1, 1));
    // The rect spans 6 to 10 and the texture ends at 8, which leaves 2 x 2 pixels. The next keeps
    // only x = 0, and the last misses the texture entirely.
    EXPECT_EQ(rt.ReadPixels32(Rect(6, 6, 4, 4)).size(), 4u);
    EXPECT_EQ(rt.ReadPixels(Rect(-2, 0, 3, 1)).size(), 1u);
    EXPECT_TRUE(rt.ReadPixels(Rect(9, 9, 2, 2)).empty());
}

TEST_F(RenderTextureTest, ReleaseAndRecreate) {
    RenderTexture rt(4, 4, 24);
    rt.Create();
    ASSERT_TRUE(rt.IsCreated());
    rt.Release();
    EXPECT_FALSE(rt.IsCreated());
    Fill(&rt, Color(0, 1, 0, 1));  // used again: made again
    EXPECT_TRUE(rt.IsCreated());
    EXPECT_EQ(rt.ReadPixels32(Rect(0, 0, 1, 1)).at(0), Color32(0, 255, 0, 255));
}

TEST_F(RenderTextureTest, BadDescriptionsAreErrors) {
    // Refused in the constructor: a depth format used for colour, 8 depth bits, and a width of
    // zero.
    EXPECT_THROW(RenderTexture(4, 4, 0, TextureFormat::Depth24), GraphicsError);
    EXPECT_THROW(RenderTexture(4, 4, 8), GraphicsError);
    EXPECT_THROW(RenderTexture(0, 4), GraphicsError);
}

}  // namespace
