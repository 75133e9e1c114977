/*
 * Lets a test build a small scene, render one frame of it and judge the result by its pixels. A
 * test adds renderers to the fixture's world, calls Frame(), and looks at single pixels or counts
 * those that differ from the background; hues are compared where shading may change the
 * brightness. For tests of the pipeline's passes, a feature owns passes made of plain functions
 * and enqueues them whenever the pipeline asks for its passes.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "support/TestWorld.h"

// A world with a render pipeline and one camera at (0, 0, -3.5) looking along +Z into a 64 x 64 target.
// Frame() steps one frame and reads the target back.
class PipelineTest : public RenderTest {
protected:
    static constexpr int Size = 64;
    // Whole 8-bit steps, so the cleared colour reads back exactly.
    static constexpr Engine::Color Background{26 / 255.0f, 51 / 255.0f, 77 / 255.0f, 1.0f};

    // The world comes before the pipeline because the pipeline is built from its loop; destruction
    // runs in reverse, so the pipeline goes first.
    TestWorld world;
    Engine::RenderPipeline pipeline{world.loop};
    Engine::RenderTexture target{Size, Size};
    Engine::Camera* camera = nullptr;
    Engine::Mesh capsule = Engine::MeshFactory::Capsule(0.5f, 2.0f, 24, 8);
    // Members are built before SetUp() runs, so this lookup relies on the test environment having
    // set the shader search path already.
    Engine::Material toon{Engine::Shader::Find("Toon")};

    void SetUp() override {
        RenderTest::SetUp();
        Engine::GameObject& go = world.scene.CreateGameObject("camera");
        go.transform().SetPosition({0.0f, 0.0f, -3.5f});
        camera = &go.AddComponent<Engine::Camera>();
        camera->SetTargetTexture(&target, {Size, Size});
        camera->SetBackgroundColor(Background);
        toon.SetColor(Engine::Color(0.9f, 0.35f, 0.2f));
    }

    // The renderer is given the addresses of the mesh and the material, so both must stay alive
    // for as long as frames draw them.
    Engine::MeshRenderer& AddRenderer(const std::string& name, Engine::Mesh& mesh, Engine::Material& material,
                                      const glm::vec3& position = glm::vec3(0.0f)) {
        Engine::GameObject& go = world.scene.CreateGameObject(name);
        go.transform().SetPosition(position);
        auto& r = go.AddComponent<Engine::MeshRenderer>();
        r.SetMesh(&mesh);
        r.SetMaterial(&material);
        return r;
    }

    // Prepare() makes the scene known to the pipeline, and the drawing happens inside Step(), so
    // the pixels can only be read last.
    std::vector<Engine::Color32> Frame() {
        pipeline.Prepare(world.scene);
        world.Step();
        return target.ReadPixels32();
    }

    // Rows follow each other from the bottom up: (19, 32) in a 64-wide image is index 32 * 64 + 19
    // = 2067. The width must be the row length of `px`.
    static Engine::Color32 At(const std::vector<Engine::Color32>& px, int x, int y, int width = Size) {
        return px[static_cast<size_t>(y * width + x)];
    }
    static Engine::Color32 Background32() { return Engine::Color32::FromColor(Background); }
    static bool IsBackground(const Engine::Color32& c) { return c == Background32(); }
    static int CountNotBackground(const std::vector<Engine::Color32>& px) {
        return static_cast<int>(
            std::count_if(px.begin(), px.end(), [](const Engine::Color32& c) { return !IsBackground(c); }));
    }

    // Hue in degrees (0..360) of an 8-bit colour.
    static float Hue(const Engine::Color32& c) {
        float r = c.r / 255.0f;
        float g = c.g / 255.0f;
        float b = c.b / 255.0f;
        float max = std::max({r, g, b});
        float min = std::min({r, g, b});
        float d = max - min;
        // Greys have no hue; returning here also avoids dividing by zero below.
        if (d <= 1e-6f) {
            return 0.0f;
        }
        // The strongest channel picks the base: red 0, green 2, blue 4, in steps of 60 degrees.
        // For (51, 102, 242) that is (51 - 102) / 191 + 4 = 3.73, or about 224 degrees.
        float h =
            max == r ? std::fmod((g - b) / d, 6.0f) : (max == g ? (b - r) / d + 2.0f : (r - g) / d + 4.0f);
        h *= 60.0f;
        // A red that leans to blue comes out negative: (255, 0, 51) gives -12, which becomes 348.
        return h < 0.0f ? h + 360.0f : h;
    }
    // Takes the shorter way round the circle, so 350 and 10 are 20 apart, not 340.
    static float HueDistance(float a, float b) {
        float d = std::fabs(a - b);
        return std::min(d, 360.0f - d);
    }
    static std::string Describe(const Engine::Color32& c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
               std::to_string(c.a);
    }
};

// A pass that runs a function at its event (and optional set-up / clean-up functions).
class LambdaPass final : public Engine::RenderPass {
public:
    std::function<void(Engine::RenderContext&)> setup;
    std::function<void(Engine::RenderContext&)> execute;
    std::function<void(Engine::RenderContext&)> cleanup;

    void OnCameraSetup(Engine::RenderContext& c) override {
        // Calling an empty std::function throws, so a function that was not set is skipped.
        if (setup) {
            setup(c);
        }
    }
    void Execute(Engine::RenderContext& c) override {
        if (execute) {
            execute(c);
        }
    }
    void OnCameraCleanup(Engine::RenderContext& c) override {
        if (cleanup) {
            cleanup(c);
        }
    }
    using Engine::RenderPass::ConfigureClear;
    using Engine::RenderPass::ConfigureTarget;
};

// A feature that enqueues the passes it owns for every camera.
class PassesFeature final : public Engine::RendererFeature {
public:
    PassesFeature() : Engine::RendererFeature("PassesFeature") {}
    // The reference stays valid when more passes are added, because the vector holds pointers and
    // the passes themselves do not move.
    LambdaPass& Add(Engine::RenderPassEvent event) {
        passes.push_back(std::make_unique<LambdaPass>());
        passes.back()->renderPassEvent = event;
        return *passes.back();
    }
    void Create() override { ++created; }
    void AddRenderPasses(Engine::RenderContext& context) override {
        for (auto& p : passes) {
            context.EnqueuePass(*p);
        }
    }
    std::vector<std::unique_ptr<LambdaPass>> passes;
    int created = 0;
};
