/*
 * Follows an animator controller from JSON to a sampled pose, then checks how loading fails. One
 * wave channel is evaluated by itself, the shared TestControllerJson is parsed and its states are
 * sampled into a pose array, and the same JSON is then broken by one patch at a time to see that
 * the TemplateError names source and field. The last test goes through real files: LoadController
 * takes names relative to the assets path, which has to be set first, while FromFile is given full
 * paths to temporary entries that the test makes and removes.
 */
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "AnimatorFixture.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/PoseChannel.h"
#include "engine/platform/Application.h"
#include "engine/scene/TemplateLibrary.h"

using namespace Engine;
using ::testing::HasSubstr;

// The expected values follow offset + amplitude * sin(2π * (frequency * time + phase)), with the
// channel's fields given in that order.
TEST(PoseChannelTest, FrequencyInCyclesPerSecondAndPhaseInCycles) {
    struct Case {
        PoseChannel channel;
        float time;
        float expected;
    };
    // Worked through for the fourth row: 1 * 0.25 + 0.5 is three quarters of a cycle, where the
    // sine is -1, so 1 + 2 * -1 = -1. The last row is 1000 whole cycles and a quarter, so it must
    // give the same peak as a time of 0.25.
    const Case cases[] = {
        {{0.5f, 0.0f, 3.0f, 0.2f}, 7.0f, 0.5f},  // no amplitude: the offset alone
        {{0.0f, 2.0f, 1.0f, 0.0f}, 0.25f, 2.0f},
        {{0.0f, 2.0f, 2.0f, 0.0f}, 0.125f, 2.0f},
        {{1.0f, 2.0f, 1.0f, 0.5f}, 0.25f, -1.0f},  // half a cycle later: the opposite beat
        {{0.0f, 1.0f, 0.5f, 0.25f}, 0.0f, 1.0f},
        {{0.0f, 1.0f, 1.0f, 0.0f}, 1000.25f, 1.0f},  // long runs keep their precision
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.channel.Evaluate(c.time), c.expected, 1e-4f) << "at t=" << c.time;
    }
}

TEST(AnimatorControllerTest, ReadsStatesPartsAndTransitions) {
    const auto c = AnimatorController::FromJson(nlohmann::json::parse(TestControllerJson), "Test.json");
    // An ASSERT, as the lines below index into the states. The default state is kept as an index
    // into this list, not as a name.
    ASSERT_EQ(c->states().size(), 6u);
    EXPECT_EQ(c->states()[static_cast<size_t>(c->defaultState())].name, "Idle");
    // Parameters are looked up by the hash of their name, so the test has to hash it the same way.
    const AnimatorController::Parameter* danceIndex = c->FindParameter(Animator::StringToHash("danceIndex"));
    ASSERT_NE(danceIndex, nullptr);
    EXPECT_EQ(danceIndex->type, AnimatorParameterType::Int);

    // Parts are gathered over every state, and only the properties some state animates are claimed.
    const auto& paths = c->partPaths();
    // Part paths and part channels run in parallel: entry i of one belongs to entry i of the
    // other. The size is asserted because both are indexed below.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "Model/ArmR");
    EXPECT_TRUE(c->partChannels()[0].position);
    EXPECT_TRUE(c->partChannels()[0].rotation);
    EXPECT_FALSE(c->partChannels()[0].scale);
    EXPECT_EQ(paths[1], "Model/Body");
    EXPECT_FALSE(c->partChannels()[1].position);
    EXPECT_TRUE(c->partChannels()[1].scale);

    // One slot for each part path, in the same order, so pose[0] is Model/ArmR and pose[1] is
    // Model/Body. The caller owns the buffer and EvaluateState fills it in place.
    std::vector<PartPose> pose(paths.size());
    c->EvaluateState(c->FindState("Run"), 0.0f, pose);
    EXPECT_FLOAT_EQ(pose[0].position.x, 1.0f);
    EXPECT_FLOAT_EQ(pose[0].rotation.z, 90.0f);
    // The buffer is reused on purpose. It still holds the 90 degrees from Run, so the 0 expected
    // next shows that EvaluateState also writes the parts a state doesn't mention, rather than
    // leaving the previous state's pose in them.
    c->EvaluateState(c->FindState("Idle"), 0.0f, pose);
    EXPECT_EQ(pose[0].rotation.z, 0.0f);  // a part a state leaves out is at rest in it
    EXPECT_EQ(pose[1].scale.y, 0.0f);

    // A state that does not loop holds its last pose once its time is up.
    c->EvaluateState(c->FindState("Hop"), 0.25f, pose);
    EXPECT_NEAR(pose[0].position.y, std::sqrt(0.5f), 1e-5f);
    c->EvaluateState(c->FindState("Hop"), 0.75f, pose);
    // A sine that is at sqrt(0.5), an eighth of a cycle, at 0.25 would peak at 0.5 and be back at
    // sqrt(0.5) by 0.75. Getting 1 here means the time was held at the state's end.
    EXPECT_NEAR(pose[0].position.y, 1.0f, 1e-5f);

    // The way out of Hop is taken by time alone. A transition needs a trigger or an exit time, and
    // an exit time needs a `from` state that does not loop, as the error cases below spell out.
    const auto& exit = c->transitions().back();
    EXPECT_EQ(exit.from, c->FindState("Hop"));
    EXPECT_TRUE(exit.hasExitTime);
    EXPECT_FALSE(exit.hasTrigger);
}

TEST(AnimatorControllerTest, BadDataNamesFileAndField) {
    struct Case {
        const char* patch;  // a JSON patch over the good controller
        const char* field;  // what the message must name after the file
    };
    // The paths are JSON pointers, in which "~1" stands for a slash: "Model~1ArmR" is the key
    // "Model/ArmR", and the message shows it in that plain form. "/parameters/-" appends, so the
    // seventh parameter is reported as index 6. A duplicate is blamed on its second appearance:
    // renaming state 0 to "Run" is reported at states[1]. Rows that end at the field name leave
    // the rest of the wording open.
    const Case cases[] = {
        {R"([{"op":"remove","path":"/states"}])", "states: missing"},
        {R"([{"op":"replace","path":"/states","value":[]}])", "states: needs at least one state"},
        {R"([{"op":"add","path":"/extra","value":1}])", "extra: unknown field"},
        {R"([{"op":"replace","path":"/parameters/0/type","value":"Float"}])", "parameters[0].type"},
        {R"([{"op":"add","path":"/parameters/-","value":{"name":"run","type":"Trigger"}}])",
         "parameters[6].name: \"run\" is declared twice"},
        {R"([{"op":"add","path":"/parameters/0/default","value":1}])", "parameters[0].default"},
        {R"([{"op":"replace","path":"/parameters/5/default","value":1.5}])", "parameters[5].default"},
        {R"([{"op":"replace","path":"/states/0/name","value":"Run"}])", "states[1].name: \"Run\" is declared twice"},
        {R"([{"op":"replace","path":"/states/0/parts/Model~1ArmR","value":"x"}])",
         "states[0].parts.Model/ArmR: is not an object"},
        {R"([{"op":"add","path":"/states/1/parts/Model~1ArmR/rotate","value":{}}])",
         "states[1].parts.Model/ArmR.rotate: unknown field"},
        {R"([{"op":"add","path":"/states/1/parts/Model~1ArmR/position/w","value":{}}])",
         "states[1].parts.Model/ArmR.position.w: unknown field"},
        {R"([{"op":"replace","path":"/states/1/parts/Model~1ArmR/position/x/offset","value":"one"}])",
         "states[1].parts.Model/ArmR.position.x.offset: must be a number"},
        {R"([{"op":"add","path":"/states/1/parts/Model~1ArmR/position/x/amplitud","value":1}])",
         "states[1].parts.Model/ArmR.position.x.amplitud: unknown field"},
        {R"([{"op":"add","path":"/states/1/parts/~1Model","value":{}}])", "states[1].parts./Model"},
        {R"([{"op":"remove","path":"/states/5/duration"}])", "states[5].duration: missing"},
        {R"([{"op":"replace","path":"/states/5/duration","value":0}])", "states[5].duration: must be above 0"},
        {R"([{"op":"add","path":"/states/0/duration","value":1}])", "states[0].duration"},
        {R"([{"op":"add","path":"/states/0/loop","value":"yes"}])", "states[0].loop"},
        {R"([{"op":"replace","path":"/defaultState","value":"Sleep"}])", "defaultState: no state named \"Sleep\""},
        {R"([{"op":"replace","path":"/transitions/0/from","value":"Sleep"}])", "transitions[0].from"},
        {R"([{"op":"replace","path":"/transitions/0/to","value":"Sleep"}])", "transitions[0].to"},
        {R"([{"op":"replace","path":"/transitions/0/trigger","value":"danceIndex"}])",
         "transitions[0].trigger: no trigger parameter named \"danceIndex\""},
        {R"([{"op":"remove","path":"/transitions/0/trigger"}])", "transitions[0]: needs a \"trigger\" or an \"exitTime\""},
        {R"([{"op":"replace","path":"/transitions/2/conditions/0/parameter","value":"run"}])",
         "transitions[2].conditions[0].parameter"},
        {R"([{"op":"replace","path":"/transitions/2/conditions/0/mode","value":"Equal"}])",
         "transitions[2].conditions[0].mode"},
        {R"([{"op":"remove","path":"/transitions/2/conditions/0/value"}])", "transitions[2].conditions[0].value: missing"},
        {R"([{"op":"add","path":"/transitions/1/exitTime","value":1}])",
         "transitions[1].exitTime: needs a \"from\" state that does not loop"},
        {R"([{"op":"add","path":"/transitions/6/exitTime","value":-1}])", "transitions[6].exitTime"},
        {R"([{"op":"remove","path":"/transitions/0/blend"}])", "transitions[0].blend: missing"},
        {R"([{"op":"replace","path":"/transitions/0/blend","value":-0.1}])", "transitions[0].blend"},
    };
    const nlohmann::json good = nlohmann::json::parse(TestControllerJson);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        // patch() returns a changed copy, so the cases do not build on one another. It stands
        // outside the try: a patch that no longer fits the test controller throws a JSON exception
        // and fails the test, instead of being taken for the expected error.
        const nlohmann::json bad = good.patch(nlohmann::json::parse(c.patch));
        try {
            AnimatorController::FromJson(bad, "Test.json");
            // Does not end the test, so the remaining cases still run, and the trace above tells
            // which patch was let through.
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("Test.json: ") + c.field));
        }
    }
}

TEST(AnimatorControllerTest, LoadControllerReadsOnceFromTheAssetsAndRefusesBadFiles) {
    Application::SetAssetsPath(PD_ASSETS_DIR);
    AnimatorController& dude = Animator::LoadController("templates/Animators/Dude.json");
    // Compares addresses, not contents: a second load of the same name must hand back the very
    // same controller, so the reference from the first call has to stay valid.
    EXPECT_EQ(&Animator::LoadController("templates/Animators/Dude.json"), &dude);
    EXPECT_THAT(dude.source(), HasSubstr("templates/Animators/Dude.json"));

    try {
        Animator::LoadController("templates/Animators/Nobody.json");
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_THAT(e.what(), HasSubstr("templates/Animators/Nobody.json"));
    }
    // Names that climb out of the assets folder or start at the root are refused with the same
    // exception type as a missing file.
    EXPECT_THROW(Animator::LoadController("../outside.json"), TemplateError);
    EXPECT_THROW(Animator::LoadController("/etc/passwd"), TemplateError);
    // JSON, but no controller: the file is named with the field.
    try {
        Animator::LoadController("templates/MainCamera.json");
        ADD_FAILURE() << "a camera template is no controller";
    } catch (const TemplateError& e) {
        // Only the file name and the colon are pinned, so the camera template may change its
        // fields without breaking this test.
        EXPECT_THAT(e.what(), HasSubstr("MainCamera.json: "));
    }
    // Names of this process's own: other test programs may run beside it.
    const std::filesystem::path broken =
        std::filesystem::temp_directory_path() / ("pd_anim_broken_" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // FromFile reads it. The array is never closed, which makes it malformed on its first line.
    std::ofstream(broken) << "{ \"states\": [";
    try {
        AnimatorController::FromFile(broken.string());
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_THAT(e.what(), HasSubstr(broken.string() + ": malformed JSON: parse error at line 1"));
    }
    // The checks above don't end the test when they fail, so the file is removed in that case as
    // well.
    std::filesystem::remove(broken);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pd_anim_folder_" + std::to_string(::getpid()) + ".json");
    // A directory with a .json name: the loader has to look at what kind of entry the path is, as
    // neither its existence nor its extension gives it away.
    std::filesystem::create_directory(folder);
    try {
        AnimatorController::FromFile(folder.string());
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_THAT(e.what(), HasSubstr(folder.string() + ": not a regular file"));
    }
    std::filesystem::remove(folder);
}
