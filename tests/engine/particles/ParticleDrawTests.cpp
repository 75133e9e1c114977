#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/render/PipelineFixture.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

// The pipeline fixture's camera, 3.5 units in front of the origin with a 60 degree view over 64 pixels,
// whose pipeline draws every particle system. Nothing simulates: the particles stay as set.
class ParticleDrawTest : public PipelineTest {
protected:
    // Pixels per world unit at distance `d` from the camera.
    static float PixelsPerUnit(float d) { return Size / (2.0f * d * std::tan(glm::radians(30.0f))); }

    void SetUp() override {
        PipelineTest::SetUp();  // the pipeline draws every particle system in its particle stage
    }

    ParticleSystem& AddSystem(const std::string& name, std::vector<Particle> particles, int layer = 0) {
        GameObject& go = world.scene.CreateGameObject(name);
        go.SetLayer(layer);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.SetParticles(particles);
        return ps;
    }

    static Particle At(const glm::vec3& position, float size, const Color& color, float rotation = 0.0f) {
        Particle p;
        p.position = position;
        p.size = size;
        p.color = color;
        p.rotation = rotation;
        p.startLifetime = 10.0f;
        p.remainingLifetime = 10.0f;
        return p;
    }

    static int Count(const std::vector<Color32>& px, const Color32& c) {
        return static_cast<int>(std::count(px.begin(), px.end(), c));
    }
    using PipelineTest::At;
};

TEST_F(ParticleDrawTest, QuadsFaceTheCameraFromEverySide) {
    AddSystem("one", {At({0.0f, 0.0f, 0.0f}, 1.0f, Color(1, 0, 0, 1))});
    const float side = PixelsPerUnit(3.5f);  // the quad's side in pixels, about 15.8
    struct View {
        const char* name;
        glm::vec3 position;
        glm::vec3 up;
    };
    for (const View& v :
         {View{"front", {0.0f, 0.0f, -3.5f}, {0, 1, 0}}, View{"side", {3.5f, 0.0f, 0.0f}, {0, 1, 0}},
          View{"above", {0.0f, 3.5f, 0.0f}, {0, 0, 1}}}) {
        SCOPED_TRACE(v.name);
        camera->transform().SetPosition(v.position);
        camera->transform().LookAt(glm::vec3(0.0f), v.up);
        const std::vector<Color32> px = Frame();
        EXPECT_NEAR(Count(px, Color32(255, 0, 0)), side * side, 2.5f * side)
            << "a full square, never edge-on";
        EXPECT_EQ(At(px, 32, 32), Color32(255, 0, 0));
        EXPECT_TRUE(IsBackground(At(px, 32 + static_cast<int>(side * 0.5f) + 2, 32)));
        EXPECT_TRUE(IsBackground(At(px, 32, 32 + static_cast<int>(side * 0.5f) + 2)));
    }
}

TEST_F(ParticleDrawTest, ColourRotationTextureAlphaAndLayersShow) {
    const float k = PixelsPerUnit(3.5f);
    auto pixel = [&](float x, float y) {
        return glm::ivec2(static_cast<int>(32 + x * k), static_cast<int>(32 + y * k));
    };
    // Red, upright; blue, a square turned 45 degrees (a diamond).
    AddSystem("plain", {At({-1.2f, 0.8f, 0.0f}, 0.8f, Color(1, 0, 0, 1)),
                        At({1.0f, 0.8f, 0.0f}, 1.0f, Color(0, 0, 1, 1), glm::radians(45.0f))});
    // White particles through a green texture, at half alpha for their whole life.
    Texture2D green(1, 1);
    green.SetPixel(0, 0, Color(0, 1, 0, 1));
    green.Apply();
    ParticleSystem& textured = AddSystem("textured", {At({-1.0f, -1.0f, 0.0f}, 0.8f, Color::White())});
    textured.renderer.texture = &green;
    textured.colorOverLifetime.alpha = AnimationCurve::Constant(0.0f, 1.0f, 0.5f);
    // On a layer the camera does not see.
    AddSystem("hidden", {At({1.0f, -1.0f, 0.0f}, 0.8f, Color(1, 1, 0, 1))}, 5);
    camera->SetCullingMask(~(1 << 5));

    std::vector<Color32> px = Frame();
    const glm::ivec2 red = pixel(-1.2f, 0.8f);
    EXPECT_EQ(At(px, red.x, red.y), Color32(255, 0, 0));
    // The diamond reaches 0.707 along x but not into the corners of an upright square.
    const glm::ivec2 tip = pixel(1.0f + 0.6f, 0.8f);
    const glm::ivec2 corner = pixel(1.0f + 0.42f, 0.8f + 0.42f);
    EXPECT_EQ(At(px, tip.x, tip.y), Color32(0, 0, 255)) << "inside the diamond, outside an upright square";
    EXPECT_TRUE(IsBackground(At(px, corner.x, corner.y))) << "inside an upright square, outside the diamond";
    const glm::ivec2 half = pixel(-1.0f, -1.0f);
    const Color32 blended = At(px, half.x, half.y);
    EXPECT_NEAR(blended.r, Background32().r / 2, 2) << Describe(blended);
    EXPECT_NEAR(blended.g, (255 + Background32().g) / 2, 2) << Describe(blended);
    EXPECT_NEAR(blended.b, Background32().b / 2, 2) << Describe(blended);
    const glm::ivec2 culled = pixel(1.0f, -1.0f);
    EXPECT_TRUE(IsBackground(At(px, culled.x, culled.y)));

    camera->SetCullingMask(-1);
    px = Frame();
    EXPECT_EQ(At(px, culled.x, culled.y), Color32(255, 255, 0)) << "drawn once its layer is seen";
}

TEST_F(ParticleDrawTest, ParticlesAreDepthTestedButWriteNoDepth) {
    // Behind the capsule at the origin: hidden where it covers, seen above it.
    AddRenderer("capsule", capsule, toon);
    AddSystem("behind", {At({0.0f, 0.0f, 2.0f}, 4.0f, Color(0, 0, 1, 1))});
    // A near red card drawn before a far green one: the green still shows through it, as no depth was
    // written.
    AddSystem("near", {At({0.0f, 0.0f, -2.0f}, 0.4f, Color(1, 0, 0, 1))});
    AddSystem("far", {At({0.0f, 0.0f, -1.0f}, 0.2f, Color(0, 1, 0, 1))});
    const std::vector<Color32> px = Frame();
    EXPECT_EQ(At(px, 32, 50), Color32(0, 0, 255)) << "above the capsule";
    EXPECT_NE(At(px, 32, 44), Color32(0, 0, 255)) << "the capsule is in front";
    EXPECT_EQ(At(px, 32, 32), Color32(0, 255, 0)) << "drawn over the nearer particle";
    const int nearEdge = 32 + static_cast<int>(0.2f * PixelsPerUnit(1.5f)) - 1;
    EXPECT_EQ(At(px, nearEdge, 32), Color32(255, 0, 0)) << "the near card around the far one";
}

TEST_F(ParticleDrawTest, HorizontalBillboardsLieOnTheGroundTurnedLikeAYaw) {
    // Blue below, red on top: shows which way the texture's top points.
    Texture2D halves(1, 2);
    halves.SetFilterMode(FilterMode::Point);
    halves.SetWrapMode(TextureWrapMode::Clamp);
    halves.SetPixel(0, 0, Color(0, 0, 1, 1));
    halves.SetPixel(0, 1, Color(1, 0, 0, 1));
    halves.Apply();
    ParticleSystem& ps = AddSystem("footprint", {At({0.0f, 0.0f, 0.0f}, 1.0f, Color::White())});
    ps.renderer.renderMode = ParticleSystemRenderMode::HorizontalBillboard;
    ps.renderer.texture = &halves;
    auto pixel = [&](const glm::vec3& world) {
        const glm::vec3 screen = camera->WorldToScreenPoint(world);
        return glm::ivec2(static_cast<int>(screen.x), static_cast<int>(screen.y));
    };

    // Seen from the side it is edge-on: a line at most, where a billboard shows a full square.
    camera->transform().SetPosition({3.5f, 0.0f, 0.0f});
    camera->transform().LookAt(glm::vec3(0.0f));
    EXPECT_LT(CountNotBackground(Frame()), 2.5f * PixelsPerUnit(3.5f));

    camera->transform().SetPosition({0.0f, 3.5f, 0.0f});
    camera->transform().LookAt(glm::vec3(0.0f), {0, 0, 1});
    struct Case {
        float rotation;  // radians
        glm::vec3 top;   // where the texture's top points: an object's forward after that yaw
    };
    for (const Case& c : {Case{0.0f, {0, 0, 1}}, Case{1.5707963f, {1, 0, 0}}, Case{3.1415927f, {0, 0, -1}},
                          Case{-1.5707963f, {-1, 0, 0}}}) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        std::vector<Particle> one = {At({0.0f, 0.0f, 0.0f}, 1.0f, Color::White(), c.rotation)};
        ps.SetParticles(one);
        const std::vector<Color32> px = Frame();
        const glm::ivec2 red = pixel(c.top * 0.3f);
        const glm::ivec2 blue = pixel(-c.top * 0.3f);
        EXPECT_EQ(At(px, red.x, red.y), Color32(255, 0, 0));
        EXPECT_EQ(At(px, blue.x, blue.y), Color32(0, 0, 255));
    }

    // A quarter turn of 45 degrees: a diamond from above.
    std::vector<Particle> turned = {At({0.0f, 0.0f, 0.0f}, 1.0f, Color::White(), glm::radians(45.0f))};
    ps.SetParticles(turned);
    const std::vector<Color32> px = Frame();
    const glm::ivec2 tip = pixel({0.6f, 0.0f, 0.0f});
    const glm::ivec2 corner = pixel({0.42f, 0.0f, 0.42f});
    EXPECT_FALSE(IsBackground(At(px, tip.x, tip.y))) << "inside the diamond, outside an upright square";
    EXPECT_TRUE(IsBackground(At(px, corner.x, corner.y))) << "inside an upright square, outside the diamond";
}

TEST(ParticleQuadTest, HorizontalQuadAxesAreAYawOfRightAndForward) {
    // The camera's axes play no part for a horizontal quad.
    const glm::vec3 right(0.3f, 0.9f, 0.1f);
    const glm::vec3 up(-0.9f, 0.3f, 0.2f);
    for (float yaw : {0.0f, 30.0f, 90.0f, 200.0f, -45.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        glm::vec3 x;
        glm::vec3 y;
        ParticleSystem::QuadAxes(ParticleSystemRenderMode::HorizontalBillboard, glm::radians(yaw), 2.0f, right, up,
                                 x, y);
        const glm::quat turn = Transform::FromEuler({0.0f, yaw, 0.0f});
        const glm::vec3 expectedX = turn * glm::vec3(2.0f, 0.0f, 0.0f);
        const glm::vec3 expectedY = turn * glm::vec3(0.0f, 0.0f, 2.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(x[i], expectedX[i], 1e-5f);
            EXPECT_NEAR(y[i], expectedY[i], 1e-5f);
        }
    }
}

}  // namespace
