/*
 * Checks how .shader text becomes passes, programs and material values, and what the errors say
 * when it does not. The ShaderTest cases need the GL context: they write small shader files with
 * Write() or take named ones through Shader::Find(), then look at passes, property ids or pixels
 * drawn with Blit(). The ShaderSourceTest cases only parse text, so they are plain tests without
 * the fixture. Errors arrive as ShaderError, and their text is checked because it has to lead a
 * shader's writer to the file and line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "RenderFixture.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderError.h"
#include "engine/render/ShaderSource.h"

using namespace Engine;
using ::testing::HasSubstr;

namespace {

class ShaderTest : public RenderTest {
protected:
    // The stream is a temporary that closes at the end of its statement, so the whole text is on
    // disk before the caller loads the file.
    std::filesystem::path Write(const char* name, const char* text) {
        std::filesystem::path file = TempDir() / name;
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(ShaderTest, GlslSyntaxErrorNamesFilePassAndCarriesTheDriverLog) {
    std::filesystem::path file = Write("Broken.shader",
                                       "@vertex\n"
                                       "void main() { vec2 uv; gl_Position = pd_BlitVertex(uv); }\n"
                                       "@pass Smudge\n"
                                       "@fragment\n"
                                       "out vec4 fragColor;\n"
                                       "void main() {\n"
                                       "    fragColor = vec4(1.0) +* ;\n"
                                       "}\n");
    try {
        Shader::LoadFile(file);
        FAIL() << "a broken shader compiled";
    } catch (const ShaderError& e) {
        // The first line says it all (the fault comes first on a terminal); the driver's log follows.
        const std::string message = e.what();
        // With no line break in the message, find() gives npos and substr() takes all of it.
        const std::string first = message.substr(0, message.find('\n'));
        EXPECT_THAT(first, HasSubstr(file.string()));
        EXPECT_THAT(first, HasSubstr("pass 'Smudge'"));
        EXPECT_THAT(first, HasSubstr("fragment shader failed to compile"));
        // The driver's own words, with the line of the .shader file (7) thanks to #line.
        EXPECT_THAT(first, HasSubstr("0:7"));
        EXPECT_THAT(first, HasSubstr("error"));
    }
}

TEST_F(ShaderTest, LinkErrorIsAShaderErrorToo) {
    // The fragment stage reads a varying the vertex stage never writes.
    std::filesystem::path file = Write("Unlinked.shader",
                                       "@vertex\n"
                                       "void main() { vec2 uv; gl_Position = pd_BlitVertex(uv); }\n"
                                       "@fragment\n"
                                       "in vec3 v_missing;\n"
                                       "out vec4 fragColor;\n"
                                       "void main() { fragColor = vec4(v_missing, 1.0); }\n");
    // Each stage is valid GLSL by itself, so both compile and the mismatch shows only when they
    // are linked.
    try {
        Shader::LoadFile(file);
        FAIL() << "an unlinkable shader linked";
    } catch (const ShaderError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.string()));
        EXPECT_THAT(e.what(), HasSubstr("link failed"));
    }
}

TEST_F(ShaderTest, MissingShaderNamesThePath) {
    // A shader's name maps to a path below searchPath() with ".shader" added; the slash in the
    // name becomes a folder.
    std::filesystem::path expected = Shader::searchPath() / "Test/NoSuchShader.shader";
    try {
        Shader::Find("Test/NoSuchShader");
        FAIL() << "found a shader that does not exist";
    } catch (const ShaderError& e) {
        EXPECT_THAT(e.what(), HasSubstr(expected.string()));
    }
}

TEST_F(ShaderTest, FindLoadsOnceByName) {
    Shader& a = Shader::Find("Hidden/Color");
    Shader& b = Shader::Find("Hidden/Color");
    // Equal addresses, not just equal contents: the second Find() must return the same loaded
    // object.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.name(), "Hidden/Color");
    EXPECT_EQ(a.passCount(), 1);
    EXPECT_EQ(a.pass(0).name(), "Fill");
}

TEST_F(ShaderTest, PassesKeepNamesTagsAndState) {
    Shader& s = Shader::Find("Test/RedThenGreen");
    ASSERT_EQ(s.passCount(), 2);
    EXPECT_EQ(s.FindPass("AddGreen"), 1);
    // An unknown pass name gives -1 rather than an error, so callers must test the index before
    // using it.
    EXPECT_EQ(s.FindPass("Nope"), -1);
    EXPECT_TRUE(s.pass(1).HasTag("Additive"));
    EXPECT_FALSE(s.pass(0).HasTag("Additive"));
    EXPECT_FALSE(s.pass(0).state().blend);
    EXPECT_TRUE(s.pass(1).state().blend);
    EXPECT_EQ(s.pass(1).state().dstColor, BlendFactor::One);
    // File-level state reaches every pass.
    EXPECT_FALSE(s.pass(1).state().depthWrite);
    EXPECT_EQ(s.pass(1).state().cull, CullMode::Off);
}

TEST_F(ShaderTest, ShadersCompileAndDrawAfterTheCompilerIsReleased) {
    // A shader already in keeps drawing, and one compiled after the release (the driver builds its
    // compiler anew) compiles and draws right; twice in a row is no fault either.
    RenderTexture target(8, 8);
    // Found before the release, so this program is already built when the compiler goes.
    Material before(Shader::Find("Hidden/Color"));
    Shader::ReleaseCompiler();
    Shader::ReleaseCompiler();
    before.SetColor(Color(1, 0, 0, 1));
    Graphics::Blit(nullptr, &target, &before, 0);
    EXPECT_EQ(Graphics::ReadPixels32(&target, Rect(0, 0, 1, 1)).at(0), Color32(255, 0, 0, 255));

    std::filesystem::path file = Write("AfterRelease.shader",
                                       "@vertex\n"
                                       "void main() { vec2 uv; gl_Position = pd_BlitVertex(uv); }\n"
                                       "@fragment\n"
                                       "out vec4 fragColor;\n"
                                       "void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // LoadFile() hands over ownership, unlike Find(). The shader is declared before the material
    // that uses it, so it is destroyed after it.
    std::unique_ptr<Shader> after = Shader::LoadFile(file);
    Material green(*after);
    Graphics::Blit(nullptr, &target, &green, 0);
    EXPECT_EQ(Graphics::ReadPixels32(&target, Rect(3, 3, 1, 1)).at(0), Color32(0, 255, 0, 255));
    Shader::ReleaseCompiler();
}

TEST_F(ShaderTest, PropertyIdsAreStablePerName) {
    int a = Shader::PropertyToID("_MaskColor");
    // Asking again for a known name must give the id already handed out, since callers may keep
    // ids in place of names.
    EXPECT_EQ(Shader::PropertyToID("_MaskColor"), a);
    EXPECT_NE(Shader::PropertyToID("_TargetColor"), a);
    EXPECT_EQ(Shader::PropertyName(a), "_MaskColor");
    // An id that was never handed out, even a negative one, gives an empty name instead of reading
    // out of range.
    EXPECT_EQ(Shader::PropertyName(-5), "");
    // A program resolves its uniforms to the same ids.
    EXPECT_TRUE(Shader::Find("Hidden/Color").HasProperty(Shader::PropertyToID("_Color")));
    EXPECT_FALSE(Shader::Find("Hidden/Color").HasProperty(a));
}

TEST_F(ShaderTest, MaterialKeepsValuesAcrossShaderChange) {
    Material m(Shader::Find("Hidden/Color"));
    m.SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    m.SetFloat("_Strength", 2.5f);
    m.SetInt("_Count", 3);
    // SetColor() without a name writes the "_Color" property, so the value is found under that
    // name too.
    EXPECT_EQ(m.GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetFloat(Shader::PropertyToID("_Strength")), 2.5f);
    EXPECT_EQ(m.GetFloat("_Count"), 3.0f);  // ints read as floats too
    EXPECT_EQ(m.GetTexture("_Unset"), nullptr);
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_Strength"));  // set on the material, but not in the shader
    // Values belong to the material, not to the shader: the new shader changes the pass count,
    // while the colour stays and so does "_Strength", which the first shader did not even have.
    m.SetShader(Shader::Find("Test/RedThenGreen"));
    EXPECT_EQ(m.passCount(), 2);
    EXPECT_EQ(m.color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(m.IsSet(Shader::PropertyToID("_Strength")));
}

TEST(ShaderSourceTest, DefaultsAndStateParse) {
    // What stands before the first @pass is the default for each pass, and a pass may override it.
    // First takes the file's stages and blending and adds tags and a colour mask; the unnamed
    // second pass replaces the blending and the fragment stage but still takes the file's vertex
    // stage.
    ShaderSource src = ShaderSource::Parse(
        "// comment\n"
        "@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha\n"
        "@ztest off\n"
        "@common\n"
        "uniform vec4 _Color;\n"
        "@vertex\n"
        "void main() {}\n"
        "@fragment\n"
        "void main() {}\n"
        "@pass First\n"
        "@tags DepthOnly Opaque\n"
        "@colormask RGB\n"
        "@pass\n"
        "@blend off\n"
        "@cull front\n"
        "@blendop max\n"
        "@fragment\n"
        "void main() { /* own */ }\n",
        "inline");
    ASSERT_EQ(src.passes.size(), 2u);
    const ShaderPassSource& first = src.passes[0];
    const ShaderPassSource& second = src.passes[1];
    EXPECT_EQ(first.name, "First");
    EXPECT_EQ(first.tags, (std::vector<std::string>{"DepthOnly", "Opaque"}));
    EXPECT_TRUE(first.state.blend);
    EXPECT_EQ(first.state.srcColor, BlendFactor::SrcAlpha);
    EXPECT_EQ(first.state.dstAlpha, BlendFactor::OneMinusSrcAlpha);
    // Switching the depth test off is stored as a comparison that always passes, not as a separate
    // flag.
    EXPECT_EQ(first.state.depthTest, CompareFunction::Always);
    // One bit a channel: R, G and B are 1 + 2 + 4 = 7, and alpha would add 8 to make 0xF.
    EXPECT_EQ(first.state.colorMask, 0x7);
    EXPECT_EQ(first.vertex.firstLine, 7);
    EXPECT_EQ(first.fragment.firstLine, 9);
    EXPECT_EQ(src.common.firstLine, 5);
    EXPECT_EQ(second.name, "");
    EXPECT_FALSE(second.state.blend);
    EXPECT_EQ(second.state.cull, CullMode::Front);
    EXPECT_EQ(second.state.blendOp, BlendOp::Max);
    EXPECT_EQ(second.state.colorMask, 0xF);  // the mask was First's own
    EXPECT_EQ(second.fragment.firstLine, 18);
    EXPECT_THAT(second.fragment.text, HasSubstr("own"));
    EXPECT_EQ(second.vertex.firstLine, 7);  // the file's default
}

TEST(ShaderSourceTest, BadFilesNameTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n@bogus\n",
         "f.shader:5: unknown directive '@bogus'"},
        {"@blend One Sometimes\n", "f.shader:1: unknown blend factor 'Sometimes'"},
        {"@ztest sideways\n", "f.shader:1: @ztest: unknown value 'sideways'"},
        {"void main() {}\n", "f.shader:1: GLSL outside"},
        {"@vertex\nvoid main() {}\n@pass P\n", "f.shader:3: pass 'P' has no @fragment"},
        {"@pass\n@common\n", "f.shader:2: @common belongs before the first @pass"},
        {"@colormask RGBX\n", "f.shader:1: @colormask"},
        {"// nothing here\n", "f.shader:1: no pass"},
    };
    for (const Case& c : cases) {
        try {
            ShaderSource::Parse(c.text, "f.shader");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const ShaderError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected)) << c.text;
        }
    }
}

}  // namespace
