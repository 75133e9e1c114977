#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "engine/render/ShaderError.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

// The fixture's camera draws the scene once with batching and once without: what the batches cost and
// whether they change a pixel.
class InstancingTest : public PipelineTest {
protected:
    struct Drawn {
        std::vector<Color32> pixels;
        int meshDraws = 0;  // GL draws of meshes (the frame's one copy to the target left out)
        int instances = 0;
    };

    Drawn Draw(bool instancing) {
        pipeline.SetInstancing(instancing);
        pipeline.Prepare(world.scene);
        Graphics::ResetStats();
        world.Step();
        const RenderStats& stats = Graphics::stats();
        return {target.ReadPixels32(), stats.drawCalls - stats.blits, stats.instances};
    }

    static int Differing(const std::vector<Color32>& a, const std::vector<Color32>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            n += a[i] == b[i] ? 0 : 1;
        }
        return n;
    }
};

// A crowd of one mesh in materials alike but for their colour, each turned, scaled (some unevenly, two
// mirrored) and coloured its own way: one draw for the crowd and one for the mirrored, and the picture
// of one draw per renderer, to the bit (matrices, normals, colours and winding all per instance). Before
// the crowd, a pass of its own draws the back row elsewhere: its instances must not stand in for the
// crowd's.
TEST_F(InstancingTest, ACrowdOfOneMeshDrawsInOneCallPerWindingAndLooksAsDrawnOneByOne) {
    Mesh box = MeshFactory::RoundedBox({0.5f, 0.7f, 0.4f}, 0.12f, 3);
    Material other{Shader::Find("Toon")};
    other.SetColor(Color(0.2f, 0.8f, 0.4f));
    int made = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column, ++made) {
            MeshRenderer& r = AddRenderer("box" + std::to_string(made), box, made % 3 == 0 ? other : toon,
                                          {-1.5f + column, -1.0f + row, 0.1f * static_cast<float>(made % 5)});
            r.transform().SetLocalEulerAngles({17.0f * made, 29.0f * made, 11.0f * row});
            const float mirror = made == 5 || made == 10 ? -1.0f : 1.0f;
            r.transform().SetLocalScale({mirror * (0.8f + 0.1f * column), 1.0f - 0.1f * row, 0.9f});
            if (made % 2 == 1) {
                r.SetColor(Color(0.1f * column, 0.3f + 0.2f * row, 0.9f, 1.0f));
            }
            r.gameObject().SetLayer(row == 2 ? 3 : 0);
        }
    }
    RenderTexture elsewhere{Size, Size};
    auto& backRow = static_cast<PassesFeature&>(pipeline.AddFeature(std::make_unique<PassesFeature>()));
    LambdaPass& pass = backRow.Add(RenderPassEvent::BeforeRenderingOpaques);
    pass.setup = [&](RenderContext&) { pass.ConfigureTarget(&elsewhere); };
    pass.execute = [](RenderContext& context) {
        FilteringSettings backRowOnly;
        backRowOnly.layerMask = 1 << 3;
        context.DrawRenderers(backRowOnly, {});
    };

    const Drawn single = Draw(false);
    const Drawn batched = Draw(true);
    EXPECT_EQ(single.meshDraws, 4 + 12);
    EXPECT_EQ(batched.meshDraws, 2 + 2);  // each with its mirrored one
    EXPECT_EQ(batched.instances, 4 + 12);
    EXPECT_GT(CountNotBackground(batched.pixels), 400);
    EXPECT_EQ(Differing(single.pixels, batched.pixels), 0);
}

// Three renderers, the first two alike; what the third is decides whether it joins them.
TEST_F(InstancingTest, OnlyTheSameMeshInAlikeMaterialsWithNothingButAColourOfItsOwnSharesADraw) {
    Mesh box = MeshFactory::Box({0.6f, 0.6f, 0.6f});
    Mesh otherBox = MeshFactory::Box({0.6f, 0.6f, 0.6f});
    Material textured{Shader::Find("Toon")};
    textured.SetMainTexture(&Texture2D::blackTexture());
    Material alike{Shader::Find("Toon")};
    alike.SetColor(Color(0.1f, 0.2f, 0.9f));
    Material unlit{Shader::Find("Test/UnlitColor")};
    Material unlit2{Shader::Find("Test/UnlitColor")};

    struct Case {
        const char* what;
        std::function<void(MeshRenderer&)> third;
        int draws;
    };
    const Case cases[] = {
        {"alike material, own colour",
         [&](MeshRenderer& r) {
             r.SetMaterial(&alike);
             r.SetColor(Color(0.9f, 0.1f, 0.1f));
         },
         1},
        {"another mesh of the same shape", [&](MeshRenderer& r) { r.SetMesh(&otherBox); }, 2},
        {"a material with another texture", [&](MeshRenderer& r) { r.SetMaterial(&textured); }, 2},
        {"a value of its own besides the colour",
         [&](MeshRenderer& r) { r.propertyBlock().SetFloat(Shader::PropertyToID("_Glow"), 1.0f); }, 2},
        {"a shader that takes no instances", [&](MeshRenderer& r) { r.SetMaterial(&unlit2); }, 3},
    };
    for (const Case& c : cases) {
        std::vector<MeshRenderer*> renderers;
        for (int i = 0; i < 3; ++i) {
            renderers.push_back(&AddRenderer(std::string(c.what) + std::to_string(i), box,
                                             c.draws == 3 ? unlit : toon, {-1.0f + i, 0.0f, 0.0f}));
        }
        c.third(*renderers[2]);
        EXPECT_EQ(Draw(true).meshDraws, c.draws) << c.what;
        for (MeshRenderer* r : renderers) {
            r->gameObject().SetActive(false);
        }
    }
}

// Transparent quads one behind the other, drawn back to front: far (A), middle (another mesh), near (A)
// and nearest (A). Only the two nearest, drawn one after the other anyway, may share a draw; joining the
// far one to them would lay the middle one over the near.
TEST_F(InstancingTest, TransparentRenderersKeepTheirOrderAndBatchOnlyWithTheOneBefore) {
    Mesh quad = MeshFactory::Quad(1.6f, 1.6f);
    Mesh middleQuad = MeshFactory::Quad(1.6f, 1.6f);
    Material tint{Shader::Find("Test/InstancedTint")};
    AddRenderer("far", quad, tint, {0.0f, 0.0f, 1.5f}).SetColor(Color(1.0f, 0.0f, 0.0f, 0.6f));
    AddRenderer("middle", middleQuad, tint, {0.1f, 0.1f, 1.0f}).SetColor(Color(0.0f, 1.0f, 0.0f, 0.6f));
    AddRenderer("near", quad, tint, {0.2f, 0.2f, 0.5f}).SetColor(Color(1.0f, 0.0f, 0.0f, 0.6f));
    AddRenderer("nearest", quad, tint, {0.3f, 0.3f, 0.0f}).SetColor(Color(0.0f, 0.0f, 1.0f, 0.5f));

    const Drawn single = Draw(false);
    const Drawn batched = Draw(true);
    EXPECT_EQ(batched.meshDraws, 3);
    EXPECT_EQ(Differing(single.pixels, batched.pixels), 0);
    // Where the near red quad lies over the green one, red leads.
    const Color32 nearOverMiddle = At(batched.pixels, 34, 34);
    EXPECT_GT(nearOverMiddle.r, nearOverMiddle.g) << Describe(nearOverMiddle);
}

TEST_F(InstancingTest, AnInstanceInputAtAnotherLocationFailsTheShader) {
    const std::filesystem::path file = TempDir() / "Misplaced.shader";
    std::ofstream(file)
        << "@vertex\n"
           "layout(location = 0) in vec3 pd_Position;\n"
           "layout(location = 5) in vec4 pd_InstanceColor;\n"
           "out vec4 v_color;\n"
           "void main() { v_color = pd_InstanceColor; gl_Position = vec4(pd_Position, 1.0); }\n"
           "@fragment\n"
           "in vec4 v_color;\n"
           "out vec4 fragColor;\n"
           "void main() { fragColor = v_color; }\n";
    try {
        Shader::LoadFile(file);
        FAIL() << "compiled";
    } catch (const ShaderError& e) {
        EXPECT_NE(std::string(e.what()).find("pd_InstanceColor must be at location 11"), std::string::npos)
            << e.what();
    }
}

}  // namespace
