#include "HudRenderFixture.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/IProgressBar.h"

using namespace Engine;

namespace {

// The HUD panels drawn from their templates.
class HudRenderTest : public HudRenderFixture {
protected:
    // Pixels in rows [y0, y1) (from the bottom) that match `test`.
    template <class Test>
    int Count(int y0, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < W; ++x) {
                n += test(pixels[static_cast<size_t>(y * W + x)]) ? 1 : 0;
            }
        }
        return n;
    }
    static bool Green(const Color32& c) { return c.g > 170 && c.r < 180 && c.b < 180; }
};

TEST_F(HudRenderTest, LevelTextButtonsBarAndNextButtonShow) {
    factory.SpawnRoot();
    factory.GetLevelUI().SetLevel(7);
    GameUI::Interfaces::IProgressBar& bar = factory.GetProgressBar();
    bar.SetTarget(4);
    bar.SetProgress(2);
    factory.GetNextButton();
    Run(1.0);
    Render("hud");
    // The top eighth holds "Level 7" and the two dark icons; the bar's green fill lies below it; the
    // orange next button near the bottom.
    EXPECT_GT(Count(H * 7 / 8, H, Ink), 1500);
    EXPECT_GT(Count(H * 3 / 4, H * 7 / 8, Green), 1500);
    EXPECT_EQ(Count(H * 3 / 4, H, Orange), 0);
    EXPECT_GT(Count(0, H / 4, Orange), 10000);
    EXPECT_EQ(Count(H / 4, H * 3 / 4, [](const Color32& c) { return !(c == Color32::FromColor(Background)); }), 0);
}

}  // namespace
