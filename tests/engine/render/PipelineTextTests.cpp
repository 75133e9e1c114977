/*
 * Draws text and sprites through the render pipeline into the fixture's small target and judges
 * the result by reading pixels back. Text comes from ScreenText components in the scene, while
 * sprites are issued by callbacks that the pipeline runs during a frame, each bracketing its draws
 * with a Begin call and End. Flush and upload counters show how quads were grouped, and the pixels
 * show that grouping did not change what is seen.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "PipelineFixture.h"
#include "engine/render/Font.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/ScreenText.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

class PipelineTextTest : public PipelineTest {
protected:
    // The caller owns the font. The text component is handed a plain pointer, so the font must
    // stay alive for as long as frames draw that text.
    static std::unique_ptr<Font> LoadFont() {
        return Font::Load(std::filesystem::path(PD_ASSETS_DIR) / "fonts" / "Quicksand-Bold.ttf", 32.0f);
    }

    // Pixels inside and outside `rect` that are not the background.
    static std::pair<int, int> CountInsideOutside(const std::vector<Color32>& px, const Rect& rect) {
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                if (!IsBackground(At(px, x, y))) {
                    // Tests the pixel's centre, so pixel 4 counts as 4.5 and falls inside a rect
                    // starting at 4. The conditional picks which of the two counters is
                    // incremented.
                    ++(rect.Contains({x + 0.5f, y + 0.5f}) ? inside : outside);
                }
            }
        }
        return {inside, outside};
    }
};

TEST_F(PipelineTextTest, ScreenTextDrawsInsideItsRectOnly) {
    std::unique_ptr<Font> font = LoadFont();
    GameObject& go = world.scene.CreateGameObject("label");
    auto& text = go.AddComponent<ScreenText>();
    const Rect rect(4, 20, 56, 30);
    text.SetFont(font.get());
    text.SetFontSize(24);
    text.SetText("Hi!");
    text.SetRect(rect);
    text.SetAlignment({HorizontalAlignment::Center, VerticalAlignment::Middle});
    text.SetColor(Color::White());

    auto [inside, outside] = CountInsideOutside(Frame(), rect);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);

    // A camera that does not see the text's layer draws none of it.
    go.SetLayer(7);
    // Clears bit 7 and leaves the other layers visible, so the label's move to layer 7 is what
    // hides it.
    camera->SetCullingMask(~(1 << 7));
    EXPECT_EQ(CountNotBackground(Frame()), 0);
}

TEST_F(PipelineTextTest, ScreenTextRelayoutsWhenTheTextChanges) {
    std::unique_ptr<Font> font = LoadFont();
    auto& text = world.scene.CreateGameObject("label").AddComponent<ScreenText>();
    text.SetFont(font.get());
    text.SetRect(Rect(0, 0, Size, Size));
    text.SetText("i");
    // Kept as a number before the text changes, since glyphs() reports the current layout. The
    // pixel count for "i" is likewise taken before "WWW" replaces it.
    const size_t one = text.glyphs().size();
    const int few = CountNotBackground(Frame());
    text.SetText("WWW");
    EXPECT_EQ(text.glyphs().size(), 3u);
    EXPECT_EQ(one, 1u);
    EXPECT_GT(CountNotBackground(Frame()), few * 2);
}

TEST_F(PipelineTextTest, SpriteBatchDrawsPixelQuadsWithOneDrawPerTexture) {
    Texture2D green(1, 1);
    green.SetPixel(0, 0, Color(0, 1, 0, 1));
    green.Apply();
    // Starts at -1, a value the callback cannot leave behind, so a drawer that never ran fails the
    // check too.
    int flushes = -1;
    pipeline.AddScreenSpaceDrawer([&](RenderContext& c) {
        SpriteBatch& batch = c.spriteBatch();
        // The batch belongs to the context and its counter runs on, so the test takes the
        // difference around its own draws.
        const int before = batch.flushCount();
        batch.BeginScreen(Size, Size);
        batch.Draw(nullptr, Rect(4, 4, 8, 8), Rect(0, 0, 1, 1), Color(1, 0, 0, 1));
        batch.Draw(nullptr, Rect(20, 4, 8, 8), Rect(0, 0, 1, 1), Color(0, 0, 1, 1));
        batch.Draw(&green, Rect(40, 4, 8, 8), Rect(0, 0, 1, 1), Color::White());
        batch.Draw(&green, Rect(40, 40, 8, 8), Rect(0, 0, 1, 1), Color(1, 1, 1, 0.5f));
        batch.End();
        flushes = batch.flushCount() - before;
    });
    std::vector<Color32> px = Frame();
    // Four quads in two flushes: the two untextured ones share the first and the two green ones
    // the second. Different tints do not split a run.
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(At(px, 8, 8), Color32(255, 0, 0));
    EXPECT_EQ(At(px, 24, 8), Color32(0, 0, 255));
    EXPECT_EQ(At(px, 44, 8), Color32(0, 255, 0));
    // The first quad covers x and y from 4 up to 12 and the second starts at x 20, so x 14 lies in
    // the gap and y 13 just past the first quad's edge.
    EXPECT_TRUE(IsBackground(At(px, 14, 8))) << "between the quads";
    EXPECT_TRUE(IsBackground(At(px, 8, 13))) << "above the first quad";
    // Half-transparent green over the background.
    const Color32 blended = At(px, 44, 44);
    // At alpha 0.5 green is the mean of 255 and the background's green. The quad has no blue, so
    // half the background's blue remains. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(blended.g, (255 + Background32().g) / 2, 2);
    EXPECT_NEAR(blended.b, Background32().b / 2, 2);
}

// Untextured quads, a green one, then untextured again: the last joins the first in one draw only where
// it shares no pixel with the green one; over it, it is drawn after it, as it came.
TEST_F(PipelineTextTest, SpriteRunsOfOneTextureShareADrawUnlessWhatCameBetweenOverlapsThem) {
    Texture2D green(1, 1);
    green.SetPixel(0, 0, Color(0, 1, 0, 1));
    green.Apply();
    struct Case {
        const char* what;
        Rect last;
        int draws;
    };
    // The green quad spans x 20 to 28. A last quad at 44 misses it and can join the first, giving
    // 2 draws; one at 24 overlaps it by four columns and needs a third.
    for (const Case& c :
         {Case{"apart", Rect(44, 4, 8, 8), 2}, Case{"over the green", Rect(24, 4, 8, 8), 3}}) {
        int draws = -1;
        int uploads = -1;
        RenderPipeline::DrawerId id = pipeline.AddScreenSpaceDrawer([&](RenderContext& context) {
            SpriteBatch& batch = context.spriteBatch();
            const int drawsBefore = batch.flushCount();
            const int uploadsBefore = batch.uploadCount();
            batch.BeginScreen(Size, Size);
            batch.Draw(nullptr, Rect(4, 4, 8, 8), Rect(0, 0, 1, 1), Color(1, 0, 0, 1));
            batch.Draw(&green, Rect(20, 4, 8, 8), Rect(0, 0, 1, 1), Color::White());
            batch.Draw(nullptr, c.last, Rect(0, 0, 1, 1), Color(0, 0, 1, 0.5f));
            batch.End();
            draws = batch.flushCount() - drawsBefore;
            uploads = batch.uploadCount() - uploadsBefore;
        });
        const std::vector<Color32> px = Frame();
        // The callback refers to this round's local variables, so it must be gone before they are.
        // Left in place, it would also draw again in the next round.
        pipeline.RemoveDrawer(id);
        EXPECT_EQ(draws, c.draws) << c.what;
        // The quads go up in one upload however many draws they are split into.
        EXPECT_EQ(uploads, 1) << c.what;
        // Half blue over what lies under the last quad's first column: the green quad (x 20 to 27), or the
        // background.
        const int x = static_cast<int>(c.last.xMin());
        // For the last quad at 24 this picks green, so the expected pixel has about 127 in both
        // blue and green. At 44 the background lies underneath.
        const Color32 under = x < 28 ? Color32(0, 255, 0) : Background32();
        const Color32 seen = At(px, x, 8);
        EXPECT_NEAR(seen.b, (255 + under.b) / 2, 2) << c.what << ": " << Describe(seen);
        EXPECT_NEAR(seen.g, under.g / 2, 2) << c.what << ": " << Describe(seen);
    }
}

TEST_F(PipelineTextTest, WorldSpaceSpritesAreHiddenBehindNearerMeshes) {
    AddRenderer("capsule", capsule, toon);
    pipeline.AddParticleDrawer([&](RenderContext& c) {
        SpriteBatch& batch = c.spriteBatch();
        batch.BeginWorld(c.cameraData());
        // A red card 4 x 4 at z = 2, behind the capsule.
        glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.0f));
        batch.Draw(nullptr, at, Rect(-2, -2, 4, 4), Rect(0, 0, 1, 1), Color(1, 0, 0, 1));
        batch.End();
    });
    std::vector<Color32> px = Frame();
    // The card spans -2 to 2 in x and y and so covers the centre too. It is drawn by a particle
    // drawer, and the depth of the nearer capsule has to keep it out there.
    EXPECT_NE(At(px, 32, 32), Color32(255, 0, 0)) << "the capsule is in front";
    EXPECT_EQ(At(px, 32, 50), Color32(255, 0, 0)) << "the card shows above the capsule";
    EXPECT_TRUE(IsBackground(At(px, 2, 2)));
}

TEST_F(PipelineTextTest, DrawingOutsideBeginAndEndIsAnError) {
    // No Begin call precedes the draw, which must be reported by an exception and not silently
    // ignored.
    SpriteBatch batch;
    EXPECT_THROW(batch.Draw(nullptr, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Color::White()), GraphicsError);
}

}  // namespace
