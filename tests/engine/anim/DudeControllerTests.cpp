/*
 * Plays the dude's real controller on a rig and judges the motion by measurement, not by comparing
 * exact poses. Play triggers a state, waits out the fade and samples each part once a frame into a
 * Track; the tests then compare ranges, directions and products of those samples against loose
 * thresholds. Tracks are only comparable frame by frame because all parts are sampled in the same
 * loop. A rig keeps its state between calls to Play, so a test that plays twice has to bring it
 * back to Idle itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AnimatorFixture.h"
#include "engine/anim/Animator.h"
#include "engine/platform/Application.h"

using namespace Engine;

namespace {

// Every frame's local transform of every part, over a stretch of one state.
struct Track {
    // Positions are offsets from the rest pose, while rotations and scales are the local values as
    // they stand. The three lists grow together, so one index means one frame in all of them.
    std::vector<glm::vec3> position;
    std::vector<glm::quat> rotation;
    std::vector<glm::vec3> scale;

    // The largest distance from the first sample, not the full extent: a swing between -0.1 and
    // 0.1 that starts at 0 gives 0.1. With no samples the result is 0.
    float PositionRange() const {
        float r = 0.0f;
        for (const glm::vec3& p : position) {
            r = std::max(r, glm::length(p - position.front()));
        }
        return r;
    }
    // In degrees, again measured from the first sample.
    float RotationRange() const {
        float r = 0.0f;
        for (const glm::quat& q : rotation) {
            r = std::max(r, AngleBetween(q, rotation.front()));
        }
        return r;
    }
    float ScaleRange() const {
        float r = 0.0f;
        for (const glm::vec3& s : scale) {
            r = std::max(r, glm::length(s - scale.front()));
        }
        return r;
    }
    // One kind of movement is enough. The thresholds, 0.005 units or 1 degree, keep rounding noise
    // from counting as motion.
    bool Moves() const { return PositionRange() > 0.005f || RotationRange() > 1.0f || ScaleRange() > 0.005f; }
    // The full extent from lowest to highest, with axis 0, 1, 2 for x, y, z. Unlike the range
    // methods it reads the first sample straight away, so the track must not be empty.
    float Spread(int axis) const {  // of one position coordinate
        float lo = position.front()[axis];
        float hi = lo;
        for (const glm::vec3& p : position) {
            lo = std::min(lo, p[axis]);
            hi = std::max(hi, p[axis]);
        }
        return hi - lo;
    }
};

class DudeControllerTest : public ::testing::Test {
protected:
    AnimatorWorld world;
    // Has to be declared after world, since members are initialised in order and the rig is built
    // in its scene. Unturned parts rest at the identity, so the recorded rotations are those of
    // the state alone.
    Rig rig = MakeRig(world.scene, DudeParts, /*turned=*/false);

    void SetUp() override {
        Application::SetAssetsPath(PD_ASSETS_DIR);
        rig.animator->controller = &Animator::LoadController("templates/Animators/Dude.json");
    }

    // Enters the state as the dude's tasks do, lets the fade finish, then records two seconds of it.
    std::map<std::string, Track> Play(const char* trigger, int danceIndex) { return Play(rig, trigger, danceIndex); }
    std::map<std::string, Track> Play(Rig& rig, const char* trigger, int danceIndex) {
        world.Step();
        // A null trigger leaves the rig in the state it is in, which for a fresh rig is the
        // default one.
        if (trigger != nullptr) {
            rig.animator->SetInteger("danceIndex", danceIndex);
            rig.animator->SetTrigger(trigger);
        }
        // Half a second at 60 steps per second.
        world.Step(30);
        std::map<std::string, Track> tracks;
        for (int frame = 0; frame < 120; ++frame) {
            // Stepping comes before sampling, so each sample shows the pose the animators have
            // just written.
            world.Step();
            for (const auto& [path, t] : rig.parts) {
                Track& track = tracks[path];
                track.position.push_back(t->localPosition() - rig.rest[path].position);
                track.rotation.push_back(t->localRotation());
                track.scale.push_back(t->localScale());
            }
        }
        return tracks;
    }

    // Where the arm points (it hangs down from its shoulder at rest), over the recorded stretch.
    static glm::vec3 MeanHand(const Track& arm) {
        // Averages unit directions without normalising, so a wide swing gives a shorter vector. A
        // hanging arm gives y = -1 and one pointing straight up gives y = 1.
        glm::vec3 sum(0.0f);
        for (const glm::quat& q : arm.rotation) {
            sum += q * glm::vec3(0.0f, -1.0f, 0.0f);
        }
        return sum / static_cast<float>(arm.rotation.size());
    }
};

}  // namespace

TEST_F(DudeControllerTest, EveryStateMovesTheDude) {
    struct Case {
        const char* trigger;
        int danceIndex;
        const char* state;
    };
    const Case cases[] = {
        {nullptr, 0, "Idle"}, {"run", 0, "Run"}, {"dance", 0, "Dance0"}, {"dance", 1, "Dance1"}, {"wave", 0, "Wave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A new rig for each case starts from the default state, so no case depends on the one
        // before.
        Rig fresh = MakeRig(world.scene, DudeParts, false);
        fresh.animator->controller = rig.animator->controller;
        const auto tracks = Play(fresh, c.trigger, c.danceIndex);
        EXPECT_EQ(fresh.animator->CurrentStateName(), c.state);
        int moving = 0;
        for (const auto& [path, track] : tracks) {
            moving += track.Moves() ? 1 : 0;
        }
        // Out of seven recorded parts: the model and its six children.
        EXPECT_GE(moving, 3);
    }
}

TEST_F(DudeControllerTest, RunSwingsFeetAndArmsInTurnAndBobs) {
    const auto t = Play("run", 0);
    const Track& footL = t.at("Model/FootL");
    const Track& footR = t.at("Model/FootR");
    EXPECT_GT(footL.Spread(2), 0.1f);
    EXPECT_GT(footR.Spread(2), 0.1f);
    // The sum of products is negative when the feet are mostly on opposite sides of rest: 0.1 *
    // -0.1 adds -0.01, while feet moving in step would add positive amounts.
    float together = 0.0f;
    for (size_t i = 0; i < footL.position.size(); ++i) {
        together += footL.position[i].z * footR.position[i].z;
        // A lifted foot never goes through the ground.
        EXPECT_GE(footL.position[i].y, -1e-4f);
        EXPECT_GE(footR.position[i].y, -1e-4f);
    }
    EXPECT_LT(together, 0.0f);  // one forward while the other is back
    // Each arm swings against the foot on its side.
    const Track& armL = t.at("Model/ArmL");
    float armAgainstFoot = 0.0f;
    for (size_t i = 0; i < armL.rotation.size(); ++i) {
        // The direction of the left hand; its z tells how far the arm swings forward or back.
        const glm::vec3 hand = armL.rotation[i] * glm::vec3(0.0f, -1.0f, 0.0f);
        armAgainstFoot += hand.z * footL.position[i].z;
    }
    EXPECT_LT(armAgainstFoot, 0.0f);
    EXPECT_GT(t.at("Model").Spread(1), 0.03f);
}

TEST_F(DudeControllerTest, TheTwoDancesDiffer) {
    const auto hop = Play("dance", 0);
    rig.animator->SetTrigger("completed");
    world.Step(30);
    // The second dance must start from Idle, or its samples could still belong to the first.
    ASSERT_EQ(rig.animator->CurrentStateName(), "Idle");
    const auto sway = Play("dance", 1);
    ASSERT_EQ(rig.animator->CurrentStateName(), "Dance1");

    // Dance0 hops on the spot with both arms up; Dance1 sways side to side with a twist.
    EXPECT_GT(hop.at("Model").Spread(1), 0.1f);
    EXPECT_LT(hop.at("Model").Spread(0), 0.01f);
    EXPECT_GT(MeanHand(hop.at("Model/ArmL")).y, 0.5f);
    EXPECT_GT(MeanHand(hop.at("Model/ArmR")).y, 0.5f);
    EXPECT_GT(sway.at("Model").Spread(0), 0.15f);
    EXPECT_LT(sway.at("Model").Spread(1), 0.01f);
    EXPECT_GT(sway.at("Model/Body").RotationRange(), 30.0f);
    EXPECT_LT(MeanHand(sway.at("Model/ArmL")).y, 0.0f);
}

TEST_F(DudeControllerTest, WaveRaisesAndWavesTheRightArmOnly) {
    const auto t = Play("wave", 0);
    const Track& armR = t.at("Model/ArmR");
    const Track& armL = t.at("Model/ArmL");
    const glm::vec3 hand = MeanHand(armR);
    EXPECT_GT(hand.y, 0.5f);  // up
    EXPECT_GT(hand.x, 0.2f);  // on its own side, not across the face
    EXPECT_GT(armR.RotationRange(), 20.0f);  // and waving
    // Together with the next check this keeps the left arm near rest throughout: the first sample
    // is within 1 degree of rest and the others are within 1 degree of the first.
    EXPECT_LT(AngleBetween(armL.rotation.front(), rig.rest["Model/ArmL"].rotation), 1.0f);
    EXPECT_LT(armL.RotationRange(), 1.0f);
    EXPECT_LT(armL.PositionRange(), 1e-4f);
}
