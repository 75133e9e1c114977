#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PipelineFixture.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeTemplates.h"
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

}  // namespace
