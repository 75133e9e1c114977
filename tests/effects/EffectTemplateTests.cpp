// The effect template builders and the installer's start-up check: broken data names its file and field,
// and stops the start-up even for effects that are only copied on their first play.
#include <gtest/gtest.h>

#include <string>

#include "EffectsWorld.h"
#include "effects/EffectInstaller.h"
#include "engine/core/Log.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::EffectInstaller;
using nlohmann::json;

// The tests meet the code through members of the base: they write JSON into `folder`, and
// `library` reads it from there when a template is built into `world.scene` or an effect set is
// installed into `container`. A file must therefore be written before the first build that names
// it.
class EffectTemplateTest : public EffectsWorld {
protected:
    // The message of the TemplateError that building `templateName` throws, or "" when it builds.
    std::string BuildError(const std::string& templateName) {
        // Only TemplateError is turned into text. An exception of another type leaves the helper
        // and fails the test, so a stray JSON error cannot pass for a proper message.
        try {
            world.scene.Destroy(library.Build(templateName, world.scene, nullptr));
        } catch (const Engine::TemplateError& e) {
            return e.what();
        }
        // Reached only when nothing was thrown. As every expected text is non-empty, broken data
        // that builds after all fails its case.
        return "";
    }

    // Adds a well-formed emission block, so that the value under test in `main` is the one thing
    // wrong with the emitter.
    static json Emitter(json main) {
        return {{"main", std::move(main)}, {"emission", {{"rateOverTime", 10}}}};
    }
};

TEST_F(EffectTemplateTest, IllTypedOrMissingValuesNameTheFileAndTheField) {
    // Each row breaks one thing, and `message` is what must follow the file name, up to where the
    // wording matters. The lists are spelled json::array because nlohmann reads plain braces full
    // of pairs that start with a string as an object, not as a list.
    const struct {
        std::string name;
        json data;
        const char* message;
    } cases[] = {
        {"Registry", {{"builder", "Effects"}}, "effects: missing"},
        {"Registry", {{"builder", "Effects"}, {"effects", json::array({{{"effectName", "Pop"}, {"maxCount", 1.5}}})}},
         "effects[0].maxCount: not a whole number"},
        {"Registry", {{"builder", "Effects"}, {"effects", json::array({{{"maxCount", 2}}})}},
         "effects[0].effectName: missing"},
        {"Registry",
         {{"builder", "Effects"}, {"effects", json::array({{{"effectName", "Pop"}}, {{"effectName", "Pop"}}})}},
         "effects[1].effectName: \"Pop\" is listed twice"},
        {"Prefabs/Effects/Spark",
         {{"builder", "ParticleEffect"}, {"children", json::array({{{"system", Emitter({{"startLifetime", "x"}})}}})}},
         "children[0].system.main.startLifetime: not a number or [min, max]"},
        {"Prefabs/Effects/Spark", {{"builder", "ParticleEffect"}, {"system", Emitter({{"loop", 1}})}},
         "system.main.loop: not true or false"},
        {"Prefabs/Effects/Spark", {{"builder", "ParticleEffect"}}, "system: a particle effect needs"},
        {"Prefabs/Effects/Combo", {{"builder", "CompositeEffect"}, {"particle", {{"system", Emitter({{"duration", "long"}})}}}},
         "particle.system.main.duration: not a number"},
        {"Prefabs/Effects/Combo", {{"builder", "CompositeEffect"}, {"particle", 3}}, "particle: not an object"},
        {"Prefabs/Effects/Combo", {{"builder", "CompositeEffect"}, {"audio", json::object()}},
         "audio.clip: missing"},
        {"Prefabs/Effects/Beep", {{"builder", "AudioEffect"}, {"clip", 7}}, "clip: not a string"},
        // Names stay inside the assets folder.
        {"Registry", {{"builder", "Effects"}, {"effects", json::array({{{"effectName", "../../UI/Loading"}}})}},
         "effects[0].effectName: \"../../UI/Loading\" steps out"},
        {"Registry",
         {{"builder", "Effects"}, {"effectsPath", "/tmp/"}, {"effects", json::array({{{"effectName", "Pop"}}})}},
         "effectsPath: \"/tmp/\" is absolute"},
        {"Prefabs/Effects/Beep", {{"builder", "AudioEffect"}, {"clip", "../sounds/pop1.wav"}},
         "clip: \"../sounds/pop1.wav\" steps out"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        // A fresh name each time: the library reads a template's data once.
        const std::string name = c.name + std::to_string(n++);
        folder.Write(name, c.data);
        const std::string error = BuildError(name);
        // The message carries the bare file name, without its folders: the fifth row is written as
        // "Prefabs/Effects/Spark4" and expected as "Spark4.json: children[0]...". "Registry0" has
        // no slash, so find_last_of gives npos, npos + 1 wraps to 0 and the whole name is kept.
        const std::string expected = name.substr(name.find_last_of('/') + 1) + ".json: " + c.message;
        EXPECT_NE(error.find(expected), std::string::npos) << "got: \"" << error << "\"";
    }
}

TEST_F(EffectTemplateTest, InstallerStopsOnABrokenEffectThatIsOnlyCopiedOnItsFirstPlay) {
    WriteScripted("Pop");
    folder.Write("Prefabs/Effects/Tap", {{"builder", "ParticleEffect"}, {"system", Emitter({{"startSize", "big"}})}});
    // Pop is static and Tap is not, so the installation itself has no need of a copy of Tap. The
    // error must come from a check of every listed template, not from making the static copies.
    folder.Write("Effects", {{"builder", "Effects"},
                             {"effects", json::array({{{"effectName", "Pop"}, {"isStatic", true}, {"staticCount", 1}},
                                                      {{"effectName", "Tap"}, {"maxCount", 2}}})}});
    try {
        EffectInstaller::Install(container, library, world.scene);
        // Written as try and catch rather than EXPECT_THROW because the text is checked too: it
        // must name Tap.json, where the bad value stands, and not the Effects.json that lists it.
        ADD_FAILURE() << "a broken template passed the start-up";
    } catch (const Engine::TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("Tap.json: system.main.startSize: not a number or [min, max]"),
                  std::string::npos)
            << e.what();
    }
}

// The three entries take three paths: Pop is copied at once, Tap is tried but kept only as a
// template, and Ghost has no file at all, which must not stop the start-up the way a broken file
// does.
TEST_F(EffectTemplateTest, InstallerTrialLeavesNoCopyAndMissingTemplatesWaitForTheirFirstRequest) {
    WriteScripted("Pop");
    WriteScripted("Tap");
    folder.Write("Effects", {{"builder", "Effects"},
                             {"effects", json::array({{{"effectName", "Pop"}, {"isStatic", true}, {"staticCount", 1}},
                                                      {{"effectName", "Tap"}, {"maxCount", 2}},
                                                      {{"effectName", "Ghost"}}})}});
    // Must exist before Install, or warnings given during the installation would be missed and the
    // zero below would prove nothing.
    Engine::LogCapture log;
    Corvane::Core::Effects::Effects& effects = EffectInstaller::Install(container, library, world.scene);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u) << "a missing effect is warned about when asked for";
    world.Step();
    // The one child is Pop's static copy. A trial copy left under the same transform would raise
    // the count.
    EXPECT_EQ(effects.transform().children().size(), 1u) << "only the static copy is kept";
    EXPECT_TRUE(effects.CopiesOf("Tap").empty());

    auto& manager = container.Resolve<Corvane::Core::Effects::EffectManager>();
    // Tap had no copies a moment ago, so a non-null result means this request made one.
    EXPECT_NE(manager.PlayEffect("Tap", nullptr, glm::vec3(0.0f), glm::quat(0, 0, 0, 0)), nullptr);
    EXPECT_EQ(manager.PlayEffect("Ghost", nullptr, glm::vec3(0.0f), glm::quat(0, 0, 0, 0)), nullptr);
    // The capture has been running since before Install, so one match means that the request for
    // Ghost warned once and that nothing earlier did.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "Effect prefab not found"), 1u);
}

}  // namespace
}  // namespace EffectsTests
