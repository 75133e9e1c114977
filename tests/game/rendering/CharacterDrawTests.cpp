#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PipelineFixture.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/ColorBadge.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeTemplates.h"
#include "game/paintings/ColorSymbols.h"
#include "game/rendering/InstallFeatures.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

const std::filesystem::path Assets = PD_ASSETS_DIR;

// The game's own dudes and bombs, seen by the game's camera through the game's outline features, counted
// from the start of the frame's pre-passes to the start of its transparents: the depth-normals pass and
// the opaque pass over the characters, and the outline's two full-screen draws.
class CharacterDrawTest : public RenderTest {
protected:
    static constexpr int Width = 270;
    static constexpr int Height = 480;
    // Part kinds: body, head, eye, arm, foot; ball, band, cap, cord.
    static constexpr int DudeParts = 8;
    static constexpr int BombParts = 4;
    static constexpr int PartKinds = 9;

    struct Counted {
        std::vector<Color32> pixels;
        int meshDraws = 0;
        int instances = 0;
    };

    static constexpr Color Background{0.96f, 0.77f, 0.75f, 1.0f};

    TestWorld world;
    Camera* camera = nullptr;
    RenderTexture target{Width, Height};
    TemplateLibrary library{Assets / "templates"};
    RenderPipeline pipeline{world.loop};
    std::vector<GameObject*> characters;

    void SetUp() override {
        RenderTest::SetUp();
        Application::SetAssetsPath(Assets.string());
        CoreMechanic::Dudes::RegisterDudeTemplates(library);
        GameObject& cameraObject = world.scene.CreateGameObject("MainCamera");
        cameraObject.transform().SetPosition({0.0f, 23.5f, -16.9f});
        cameraObject.transform().SetEulerAngles({55.0f, 0.0f, 0.0f});
        camera = &cameraObject.AddComponent<Camera>();
        camera->SetFieldOfView(50.0f);
        camera->SetClipPlanes(0.3f, 100.0f);
        camera->SetBackgroundColor(Background);
        camera->SetTargetTexture(&target, {Width, Height});
        Outlines::InstallFeatures(pipeline, Assets / "render" / "Renderer.json");
        auto& probe = static_cast<PassesFeature&>(pipeline.AddFeature(std::make_unique<PassesFeature>()));
        probe.Add(RenderPassEvent::BeforeRenderingPrepasses).execute = [this](RenderContext&) {
            _from = Graphics::stats();
        };
        probe.Add(RenderPassEvent::BeforeRenderingTransparents).execute = [this](RenderContext&) {
            _to = Graphics::stats();
        };
    }

    // Dudes in a grid over the middle of the view, in the palette's colours turn by turn; bombs in a row
    // in front of them.
    void Populate(int dudes, int bombs) {
        const Color palette[] = {Color(0.9f, 0.3f, 0.3f), Color(0.4f, 0.8f, 0.4f), Color(0.95f, 0.85f, 0.3f),
                                 Color(0.5f, 0.7f, 0.95f)};
        for (int i = 0; i < dudes; ++i) {
            GameObject& dude = library.Build("Dude", world.scene, nullptr);
            dude.transform().SetPosition(
                {-4.5f + 1.3f * static_cast<float>(i % 8), 0.0f, -3.0f + 1.6f * static_cast<float>(i / 8)});
            dude.transform().SetEulerAngles({0.0f, 23.0f * static_cast<float>(i), 0.0f});
            dude.GetComponent<CoreMechanic::Dudes::Dude>()->SetColor(palette[i % 4]);
            dude.SetActive(true);
            characters.push_back(&dude);
        }
        for (int i = 0; i < bombs; ++i) {
            GameObject& bomb = library.Build("Bomb", world.scene, nullptr);
            bomb.transform().SetPosition({-4.5f + 1.3f * static_cast<float>(i), 0.0f, -5.0f});
            bomb.SetActive(true);
            characters.push_back(&bomb);
        }
    }

    // The characters as the last frame left them (animated, coloured), drawn now.
    Counted Draw(bool instancing) {
        pipeline.SetInstancing(instancing);
        pipeline.RenderCamera(*camera);
        return {target.ReadPixels32(), (_to.drawCalls - _to.blits) - (_from.drawCalls - _from.blits),
                _to.instances - _from.instances};
    }

private:
    RenderStats _from;
    RenderStats _to;
};

// One draw per part kind and pass, however many characters walk: a crowd costs what a few cost.
TEST_F(CharacterDrawTest, DudesAndBombsDrawInAFixedNumberOfCallsHoweverManyThereAre) {
    struct Case {
        int dudes;
        int bombs;
    };
    for (const Case c : {Case{2, 1}, Case{16, 3}, Case{60, 10}}) {
        Populate(c.dudes, c.bombs);
        world.Step();
        const Counted counted = Draw(true);
        EXPECT_EQ(counted.meshDraws, 2 * PartKinds) << c.dudes << " dudes, " << c.bombs << " bombs";
        EXPECT_EQ(counted.instances, 2 * (DudeParts * c.dudes + BombParts * c.bombs));
        for (GameObject* character : characters) {
            character->SetActive(false);
        }
        characters.clear();
    }
}

// The same crowd drawn both ways, outline and all, with one dude halfway through its death squash (its
// deformed body is a mesh of its own: two draws more), is the same picture to the bit.
TEST_F(CharacterDrawTest, BatchedCharactersLookAsDrawnOneByOne) {
    Populate(16, 3);
    characters[5]
        ->transform()
        .Find("Model")
        ->Find("Body")
        ->gameObject()
        .GetComponent<MeshRenderer>()
        ->SetBlendShapeWeight(0, 50.0f);
    world.Step();
    const Counted single = Draw(false);
    const Counted batched = Draw(true);
    EXPECT_EQ(single.meshDraws, 2 * (16 * DudeParts + 3 * BombParts));
    EXPECT_EQ(batched.meshDraws, 2 * PartKinds + 2);
    int differing = 0;
    int characterPixels = 0;
    const Color32 background = Color32::FromColor(Background);
    for (size_t i = 0; i < batched.pixels.size(); ++i) {
        differing += batched.pixels[i] == single.pixels[i] ? 0 : 1;
        characterPixels += batched.pixels[i] == background ? 0 : 1;
    }
    EXPECT_GT(characterPixels, Width * Height / 20);
    EXPECT_EQ(differing, 0);
}

// The colour symbols on the dudes' heads, with the symbol atlas and a palette published as the painting
// view publishes them: with the switch on, a light dude facing the camera shows its symbol in dark ink
// where the atlas has ink and its own colour elsewhere on the badge, a dark dude shows its own symbol in
// light ink, a dude of a colour the palette lacks shows none; with the switch off (and without a store)
// no badge shows ink. The badges of every dude share one draw.
TEST_F(CharacterDrawTest, DudesShowTheirColoursSymbolWhileTheSwitchIsOn) {
    using CoreMechanic::Paintings::ColorSymbols;
    const auto atlas = Texture2D::FromFile(Assets / "textures" / "symbols.png", /*readable=*/true);
    ASSERT_EQ(atlas->width(), ColorSymbols::AtlasColumns * atlas->height() / ColorSymbols::AtlasRows);
    const int cell = atlas->height() / ColorSymbols::AtlasRows;
    // Ink of symbol `symbol` at (u, v) of its cell, v up.
    auto atlasInk = [&](int symbol, float u, float v) {
        const int x = (symbol % ColorSymbols::AtlasColumns) * cell + static_cast<int>(u * static_cast<float>(cell));
        const int y = (ColorSymbols::AtlasRows - 1 - symbol / ColorSymbols::AtlasColumns) * cell +
                      static_cast<int>(v * static_cast<float>(cell));
        return atlas->GetPixel(x, y).a;
    };
    const Color light(0.95f, 0.85f, 0.3f), dark(0.25f, 0.2f, 0.55f), stranger(0.1f, 0.6f, 0.6f);
    // Light is colour 3 (the star, whose points are clear and middle is inked), dark colour 11 (the ring,
    // clear in its middle).
    std::vector<Color> colours(12, Color(0.5f, 0.5f, 0.5f));
    colours[3] = light;
    colours[11] = dark;
    ASSERT_EQ(ColorSymbols::SymbolOf(colours, light), 3);
    ASSERT_EQ(ColorSymbols::SymbolOf(colours, dark), 11);
    Texture2D palette(12, 1, TextureFormat::RGBA8, false);
    palette.SetFilterMode(FilterMode::Point);
    palette.SetPixels(colours);
    palette.Apply();
    Shader::SetGlobalTexture(ColorSymbols::AtlasProperty, atlas.get());
    Shader::SetGlobalTexture(ColorSymbols::PaletteProperty, &palette);

    camera->SetFieldOfView(12.0f);  // close up: a badge some 30 pixels across
    MemoryPrefsBackend backend;
    PlayerPrefs prefs{backend};
    Container container;
    container.BindInstance<PlayerPrefs>(prefs);
    struct Shown {
        Color colour;
        GameObject* dude;
    };
    std::vector<Shown> dudes;
    // Facing the camera, side on to it, and turned away from it: the badge shows on the camera's side.
    for (const auto& [colour, turn] : {std::pair{light, 180.0f}, std::pair{dark, 90.0f}, std::pair{stranger, 30.0f}}) {
        GameObject& dude = library.Build("Dude", world.scene, nullptr);
        dude.GetComponentInChildren<CoreMechanic::Dudes::ColorBadge>(true)->Inject(container);
        dude.transform().SetPosition({-1.1f + 1.1f * static_cast<float>(dudes.size()), 0.0f, 0.0f});
        dude.transform().SetEulerAngles({0.0f, turn, 0.0f});
        dude.GetComponent<CoreMechanic::Dudes::Dude>()->SetColor(colour);
        dude.SetActive(true);
        dudes.push_back({colour, &dude});
    }
    // The screen pixel of point (u, v) of a dude's badge (0..1 each way; the points looked at are
    // symmetric left to right): where the ray from the head's centre through that point of the square
    // held against the head meets the badge.
    auto badgePixel = [&](const Counted& drawn, GameObject& dude, float u, float v) {
        Transform& badge = *dude.transform().Find("Model")->Find("Head")->Find("ColorBadge");
        const float size = 0.26f * 1.4f;  // the template's size times its scale
        const float radius = (0.36f + 0.008f) * 1.4f;
        const glm::vec3 ray = glm::normalize(badge.rotation() * glm::vec3((u - 0.5f) * size, (v - 0.5f) * size, -radius));
        const glm::vec3 s = camera->WorldToScreenPoint(badge.position() + ray * radius);
        const int x = static_cast<int>(s.x);
        const int y = static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < Width && y < Height);
        return drawn.pixels[static_cast<size_t>(y) * Width + x];
    };
    auto near = [](const Color32& seen, const Color& want) {
        const Color32 w = Color32::FromColor(want);
        return std::abs(seen.r - w.r) <= 3 && std::abs(seen.g - w.g) <= 3 && std::abs(seen.b - w.b) <= 3;
    };
    const Color darkInk(0x2B / 255.0f, 0x22 / 255.0f, 0x36 / 255.0f), lightInk = Color::White();
    // Inked and clear points of the two symbols, checked on the atlas itself.
    const glm::vec2 starInked{0.5f, 0.5f}, starClear{0.08f, 0.92f}, ringInked{0.5f, 0.8f}, ringClear{0.5f, 0.5f};
    ASSERT_GT(atlasInk(3, starInked.x, starInked.y), 0.99f);
    ASSERT_EQ(atlasInk(3, starClear.x, starClear.y), 0.0f);
    ASSERT_GT(atlasInk(11, ringInked.x, ringInked.y), 0.99f);
    ASSERT_EQ(atlasInk(11, ringClear.x, ringClear.y), 0.0f);

    auto expectNoInk = [&](const Counted& drawn, const char* when) {
        for (const Shown& d : dudes) {
            for (const glm::vec2 p : {starInked, starClear, ringInked, ringClear}) {
                const Color32 seen = badgePixel(drawn, *d.dude, p.x, p.y);
                EXPECT_FALSE(near(seen, darkInk) || near(seen, lightInk))
                    << when << ": ink at " << p.x << "," << p.y << ": " << int{seen.r} << "," << int{seen.g}
                    << "," << int{seen.b};
            }
        }
    };

    world.Step();
    const Counted absent = Draw(true);

    ColorSymbols::Store(prefs, true);
    world.Step();
    const Counted on = Draw(true);
    // The badges have turned to the camera now; without the switch the same places showed no ink.
    expectNoInk(absent, "switch absent");
    EXPECT_TRUE(near(badgePixel(on, *dudes[0].dude, starInked.x, starInked.y), darkInk)) << "light dude, star";
    EXPECT_FALSE(near(badgePixel(on, *dudes[0].dude, starClear.x, starClear.y), darkInk)) << "light dude, corner";
    EXPECT_TRUE(near(badgePixel(on, *dudes[1].dude, ringInked.x, ringInked.y), lightInk)) << "dark dude, ring";
    EXPECT_FALSE(near(badgePixel(on, *dudes[1].dude, ringClear.x, ringClear.y), lightInk)) << "dark dude, hole";
    for (const glm::vec2 p : {starInked, ringInked}) {
        const Color32 seen = badgePixel(on, *dudes[2].dude, p.x, p.y);
        EXPECT_FALSE(near(seen, darkInk) || near(seen, lightInk)) << "a colour without a symbol";
    }
    // The badges of all three dudes: one draw more than without them.
    EXPECT_EQ(on.meshDraws, absent.meshDraws + 1);

    ColorSymbols::Store(prefs, false);
    world.Step();
    expectNoInk(Draw(true), "switch off");

    Shader::SetGlobalTexture(ColorSymbols::AtlasProperty, nullptr);
    Shader::SetGlobalTexture(ColorSymbols::PaletteProperty, nullptr);
}

}  // namespace
