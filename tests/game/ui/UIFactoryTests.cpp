/*
 * Checks how UI panels are requested, built from templates and drawn, mostly through a fixture
 * that supplies the factory, template library, config and world. The factory tests spawn the root
 * first, then ask for panels and compare addresses to tell a cached panel from a fresh one. The
 * template tests go to a library directly, to see how a bad value is reported and that pictures
 * are made once and shared. The last test needs neither: it puts a flippable component on a bare
 * object and reads back the quads.
 */
#include <memory>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "game/ui/GalleryPanel.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/Interfaces/ILevelUI.h"
#include "game/ui/Interfaces/INextButton.h"
#include "game/ui/Interfaces/IProgressBar.h"
#include "game/ui/Interfaces/ISettingsUI.h"
#include "game/ui/SafeArea.h"
#include "game/ui/UIFlippable.h"

using namespace GameUI;

namespace {

// The screen size and safe area are set before SpawnRoot because the anchors are worked out when
// the safe area object is enabled. They are fractions of the screen: 100 / 2340 = 0.042735 at the
// bottom and (100 + 2100) / 2340 = 0.940171 at the top, while the full width gives 0 and 1.
TEST_F(HudTest, RootIsAScreenCanvasWithASafeAreaChild) {
    Engine::Screen::SetSize(1080, 2340);
    Engine::Screen::SetSafeArea(Engine::Rect(0, 100, 1080, 2100));
    factory.SpawnRoot();
    ASSERT_NE(factory.root(), nullptr);
    ASSERT_NE(factory.safeArea(), nullptr);
    EXPECT_NE(factory.safeArea(), factory.root());
    EXPECT_NE(factory.safeArea()->gameObject().GetComponent<SafeArea>(), nullptr);
    auto* rect = factory.safeArea()->gameObject().GetComponent<Engine::RectTransform>();
    EXPECT_FLOAT_EQ(rect->anchorMin().x, 0.0f);
    EXPECT_NEAR(rect->anchorMin().y, 0.042735f, 1e-5);
    EXPECT_FLOAT_EQ(rect->anchorMax().x, 1.0f);
    EXPECT_NEAR(rect->anchorMax().y, 0.940171f, 1e-5);

    // A later change waits for the next enable.
    Engine::Screen::ResetSafeArea();
    world.Step();
    EXPECT_NEAR(rect->anchorMin().y, 0.042735f, 1e-5);
    factory.safeArea()->gameObject().SetActive(false);
    factory.safeArea()->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(rect->anchorMin().y, 0.0f);
    EXPECT_FLOAT_EQ(rect->anchorMax().y, 1.0f);
}

TEST_F(HudTest, OneLiveInstancePerKindUnderTheRoot) {
    factory.SpawnRoot();
    // Counted after SpawnRoot, so the children the root starts with don't matter and only the
    // growth per panel is checked.
    const size_t before = factory.root()->childCount();
    Interfaces::ILevelUI& first = factory.GetLevelUI();
    Interfaces::ILevelUI& second = factory.GetLevelUI();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(factory.root()->childCount(), before + 1);  // one copy of the template

    Interfaces::IProgressBar& bar = factory.GetProgressBar();
    EXPECT_EQ(&bar, &factory.GetProgressBar());
    EXPECT_EQ(factory.root()->childCount(), before + 2);
    // Panels hang under the root itself, not under its safe area.
    auto& barObject = dynamic_cast<Engine::Component&>(bar).gameObject();
    EXPECT_EQ(barObject.transform().parent(), factory.root());
}

// Hide drops the panel from the factory's cache at once, but the old object must stay usable until
// the frame runs, since `first` is called again after its replacement exists. The Step comes last,
// and `first` isn't touched after it.
TEST_F(HudTest, HidingTwiceInAFrameClosesTwiceAndTheNextRequestMakesAFreshPanel) {
    factory.SpawnRoot();
    Interfaces::ILevelUI& first = factory.GetLevelUI();
    int closed = 0;
    first.Closed() += [&] { ++closed; };
    first.Hide();
    first.Hide();
    EXPECT_EQ(closed, 2);
    Interfaces::ILevelUI& fresh = factory.GetLevelUI();
    EXPECT_NE(&fresh, &first);
    EXPECT_EQ(&factory.GetLevelUI(), &fresh);

    // A late Hide of the old panel, once a new one is live, leaves the new one cached.
    first.Hide();
    EXPECT_EQ(&factory.GetLevelUI(), &fresh);
    world.Step();
    EXPECT_EQ(&factory.GetLevelUI(), &fresh);
    EXPECT_FALSE(dynamic_cast<Engine::Component&>(fresh).gameObject().IsDestroyed());
}

TEST_F(HudTest, ABadTemplateValueNamesFileAndField) {
    const auto dir = std::filesystem::temp_directory_path() / "pd_ui_templates_test";
    std::filesystem::create_directories(dir / "UI");
    std::string text = ReadFile(std::filesystem::path(PD_ASSETS_DIR) / "templates" / "UI" / "ProgressBar.json");
    const auto at = text.find("\"anchorMin\": [0.025, 0.2]");
    // The edit relies on the exact text of the shipped template, so a reformatted file stops the
    // test here instead of passing an unchanged copy on.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("\"anchorMin\": [0.025, 0.2]").size(), "\"anchorMin\": [0.6, 0.2]");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the library reads it.
    std::ofstream(dir / "UI" / "ProgressBar.json") << text;
    Engine::TemplateLibrary bad(dir);
    RegisterUITemplates(bad);
    try {
        bad.Build("UI/ProgressBar", world.scene, nullptr);
        FAIL() << "no error";
    } catch (const Engine::TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("ProgressBar.json: fill.anchorMin:"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

// A panel made again (the next button after every level, the settings each time they open) reads and
// draws no picture anew: every copy shows the same textures, and they stay good after the library goes.
TEST_F(HudTest, CopiesOfAPanelShareTheirPictures) {
    factory.SpawnRoot();
    const auto textures = [](Engine::GameObject& root) {
        std::vector<Engine::Graphic*> graphics;
        root.GetComponentsInChildren(graphics);
        std::vector<const Engine::Texture*> out;
        for (const Engine::Graphic* g : graphics) {
            // Graphics with no texture, or with one that is only coverage, are left out. The rest
            // are compared by address, so equal lists mean the very same texture objects in the
            // same order.
            if (g->mainTexture() != nullptr && !g->mainTextureIsCoverage()) {
                out.push_back(g->mainTexture());
            }
        }
        return out;
    };
    // Panels of both builders: icons from files and discs drawn in code.
    for (const std::string& name : {config.NextButton(), config.LevelUI(), std::string(GalleryPanel::TemplateName)}) {
        SCOPED_TRACE(name);
        Engine::GameObject& first = library.Build(name, world.scene, factory.root());
        const std::vector<const Engine::Texture*> firstTextures = textures(first);
        // Two empty lists would also compare equal, so the panel must show some pictures for the
        // check to mean anything.
        ASSERT_GE(firstTextures.size(), 2u);
        const size_t shared = library.SharedCount();
        Engine::GameObject& second = library.Build(name, world.scene, factory.root());
        EXPECT_EQ(textures(second), firstTextures);
        EXPECT_EQ(library.SharedCount(), shared) << "nothing new made for the second copy";
    }
}

TEST(TemplateShared, MadeOnceAKeyAndHeldPastTheLibrary) {
    std::shared_ptr<std::string> held;
    {
        Engine::TemplateLibrary library(std::filesystem::temp_directory_path());
        int made = 0;
        // The running number in the text tells which call made an object: "a" gets "picture 1",
        // the second request for "a" makes nothing, and "b" gets "picture 2".
        const auto make = [&made] {
            ++made;
            return std::make_unique<std::string>("picture " + std::to_string(made));
        };
        held = library.Shared<std::string>("a", make);
        EXPECT_EQ(library.Shared<std::string>("a", make), held);
        const std::shared_ptr<std::string> other = library.Shared<std::string>("b", make);
        EXPECT_NE(other, held);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(library.SharedCount(), 2u);
    }
    EXPECT_EQ(*held, "picture 1");
    // The library and `other` have gone with the block, so `held` is the sole owner left.
    EXPECT_EQ(held.use_count(), 1);
}

// A graphic that shows one quad over the left quarter of its rectangle, with the whole texture.
class LeftQuarter : public Engine::Graphic {
public:
    // The quad spans a quarter of the width and half the height from the rectangle's origin, so
    // it's off centre on both axes and a flip along either one moves it.
    void PopulateQuads(const Engine::Rect& r, std::vector<Engine::UIQuad>& quads) const override {
        quads.push_back({Engine::Rect(r.x, r.y, r.width * 0.25f, r.height * 0.5f), Engine::Rect(0, 0, 1, 1), color()});
    }
};

TEST_F(HudTest, FlippableMirrorsAboutTheCentreOfItsOwnRectangle) {
    Engine::GameObject& go = world.scene.CreateGameObject("flip");
    auto& rect = go.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta({200, 100});
    rect.SetPivot({0, 0});  // rect (0,0)..(200,100), centre (100, 50)
    auto& graphic = go.AddComponent<LeftQuarter>();
    auto& flip = go.AddComponent<UIFlippable>();
    const Engine::UIQuad plain = graphic.quads().at(0);
    EXPECT_EQ(plain.rect, Engine::Rect(0, 0, 50, 50));

    struct Case {
        bool horizontal, vertical;
        Engine::Rect rect, uv;
    };
    // Mirroring about x = 100 takes 0..50 to 150..200, and about y = 50 takes 0..50 to 50..100. A
    // flipped uv starts at 1 with a size of -1, so the texture runs backwards too.
    const Case cases[] = {
        {true, false, Engine::Rect(150, 0, 50, 50), Engine::Rect(1, 0, -1, 1)},
        {false, true, Engine::Rect(0, 50, 50, 50), Engine::Rect(0, 1, 1, -1)},
        {true, true, Engine::Rect(150, 50, 50, 50), Engine::Rect(1, 1, -1, -1)},
        {false, false, Engine::Rect(0, 0, 50, 50), Engine::Rect(0, 0, 1, 1)},
    };
    // The cases share one component, so each must start from the plain quad and not from the last
    // result: the second turns the horizontal flip off again, and the fourth returns to the
    // unflipped geometry.
    for (const Case& c : cases) {
        // The setters alone rebuild the geometry.
        flip.SetHorizontal(c.horizontal);
        flip.SetVertical(c.vertical);
        EXPECT_EQ(flip.Horizontal(), c.horizontal);
        EXPECT_EQ(flip.Vertical(), c.vertical);
        const Engine::UIQuad q = graphic.quads().at(0);
        EXPECT_EQ(q.rect, c.rect) << c.horizontal << c.vertical;
        EXPECT_EQ(q.uv, c.uv) << c.horizontal << c.vertical;
    }
}

}  // namespace
