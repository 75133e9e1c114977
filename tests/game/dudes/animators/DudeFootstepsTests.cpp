/*
 * Runs DudeFootsteps in a stepped test world and checks when footprints appear, at which foot,
 * with what colour and turn, and how a run ends. A real effect registry creates its effects from
 * small templates, whose probe players do the normal Play and then add an entry to g_plays. The
 * tests step the world and read that list as the record of frames and places. The list is global,
 * so the fixture empties it before and after a test, and loops empty it between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vector_relational.hpp>

#include "effects/EffectManager.h"
#include "effects/EffectProperty.h"
#include "effects/Effects.h"
#include "effects/ParticlePlayer.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/animators/DudeFootsteps.h"
#include "support/TestWorld.h"

using CoreMechanic::Dudes::Animators::DudeFootsteps;
namespace Fx = Corvane::Core::Effects;

namespace {

// Every effect played, as the registry placed it.
struct Play {
    int64_t frame;
    glm::vec3 position;
    // Not owned: it points to a component in the test's scene and is good only while that scene
    // lives.
    Fx::EffectPlayer* player;
};
std::vector<Play> g_plays;

class ProbeParticlePlayer : public Fx::ParticlePlayer {
public:
    void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) override {
        // The base class plays the effect first, so the probe records it without changing how it
        // behaves.
        Fx::ParticlePlayer::Play(parent, position, rotation);
        g_plays.push_back({Engine::Time::frameCount(), position, this});
    }
};

// An effect with no particles: footprints cannot be tinted with it.
class ProbePlainPlayer : public Fx::EffectPlayer {
public:
    void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) override {
        Fx::EffectPlayer::Play(parent, position, rotation);
        g_plays.push_back({Engine::Time::frameCount(), position, this});
    }
};

// A real registry and manager over two test templates written to a scratch folder.
struct EffectsRig {
    // Has to stay above library, which is constructed from this path.
    std::filesystem::path root;
    Engine::TemplateLibrary library;
    Fx::Effects* effects = nullptr;
    std::unique_ptr<Fx::EffectManager> manager;

    // The process id in the folder name keeps test processes that run side by side from deleting
    // each other's templates.
    explicit EffectsRig(Engine::Scene& scene)
        : root(std::filesystem::temp_directory_path() / ("pd_footsteps_" + std::to_string(::getpid()))),
          library(root) {
        std::filesystem::create_directories(root / "Prefabs/Effects");
        std::ofstream(root / "Prefabs/Effects/Footprint.json") << R"({"builder": "ProbeParticles"})";
        std::ofstream(root / "Prefabs/Effects/Plain.json") << R"({"builder": "ProbePlain"})";
        library.Register("ProbeParticles", [](Engine::GameObject& object, const nlohmann::json&,
                                              Engine::TemplateLibrary::Context&) {
            // Added before the player, so that CollectParticles has a system to gather; the tint
            // test reads it back through Particles().
            object.AddComponent<Engine::ParticleSystem>();
            object.AddComponent<ProbeParticlePlayer>().CollectParticles();
        });
        library.Register("ProbePlain", [](Engine::GameObject& object, const nlohmann::json&,
                                          Engine::TemplateLibrary::Context&) { object.AddComponent<ProbePlainPlayer>(); });
        Engine::GameObject& registry = scene.CreateGameObject("Effects");
        effects = &registry.AddComponent<Fx::Effects>();
        effects->SetTemplates(library);
        // Missing gets a registry entry but no template file, which gives the tests an effect that
        // cannot be created.
        for (const char* name : {"Footprint", "Plain", "Missing"}) {
            effects->EffectsProperties().push_back(std::make_unique<Fx::EffectProperty>(name, 20));
        }
        manager = std::make_unique<Fx::EffectManager>(*effects);
        // Comes last, when the templates, the builders and the effect list are in place.
        manager->Init();
    }
    ~EffectsRig() { std::filesystem::remove_all(root); }
};

struct DudeFootstepsTest : ::testing::Test {
    TestWorld world;
    // Declared after the world because it builds its registry in that scene; it is also destroyed
    // before it.
    EffectsRig fx{world.scene};
    Engine::GameObject& dude = world.scene.CreateGameObject("Dude");
    DudeFootsteps* steps = nullptr;
    Engine::MeshRenderer* body = nullptr;
    // World positions, 0.2 to either side of the dude at x = 1.
    const glm::vec3 leftFoot{0.8f, 0.0f, 2.0f};
    const glm::vec3 rightFoot{1.2f, 0.0f, 2.0f};

    DudeFootstepsTest() {
        g_plays.clear();
        // The dude is placed before its feet. They are its children, so moving it later would
        // carry them away from leftFoot and rightFoot.
        dude.transform().SetPosition({1.0f, 0.0f, 2.0f});
        Engine::GameObject& footL = world.scene.CreateGameObject("FootL", &dude.transform());
        Engine::GameObject& footR = world.scene.CreateGameObject("FootR", &dude.transform());
        footL.transform().SetPosition(leftFoot);
        footR.transform().SetPosition(rightFoot);
        body = &world.scene.CreateGameObject("Body", &dude.transform()).AddComponent<Engine::MeshRenderer>();
        steps = &dude.AddComponent<DudeFootsteps>();
        steps->feats = {&footL.transform(), &footR.transform()};
        steps->dudeRenderer = body;
        steps->root = &dude.transform();
        steps->effect = "Footprint";
        steps->stepTime = 0.3f;
        steps->Construct(*fx.manager);
        world.Step();
    }
    ~DudeFootstepsTest() override { g_plays.clear(); }

    // Compares exactly, since a footprint should be played at the very position of the foot; -1
    // means that it was at neither.
    int FootOf(const Play& play) const {
        if (glm::all(glm::equal(play.position, leftFoot))) {
            return 0;
        }
        return glm::all(glm::equal(play.position, rightFoot)) ? 1 : -1;
    }
};

TEST_F(DudeFootstepsTest, StepsEveryStepTimeAlternatingFeetFromARandomOne) {
    std::set<int> firstFeet;
    // Several seeds are needed because one run shows a single starting foot, and the final check
    // wants to have seen both.
    for (int32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        g_plays.clear();
        Engine::Random::InitState(seed);
        Engine::CancellationTokenSource cts;
        const int64_t begun = Engine::Time::frameCount();
        steps->BeginAnimate(cts.Token());
        EXPECT_TRUE(steps->IsPlaying());
        // Stops one frame short of the first footprint. The 37 frames that follow end on frame 54,
        // the third multiple of 18.
        world.Step(17);
        EXPECT_TRUE(g_plays.empty());
        world.Step(18 * 2 + 1);
        // 0.3 s is 18 frames: one footprint each 18th frame, no drift.
        ASSERT_EQ(g_plays.size(), 3u);
        for (size_t i = 0; i < g_plays.size(); ++i) {
            EXPECT_EQ(g_plays[i].frame, begun + 18 * static_cast<int64_t>(i + 1));
            ASSERT_NE(FootOf(g_plays[i]), -1);
            if (i > 0) {
                EXPECT_NE(FootOf(g_plays[i]), FootOf(g_plays[i - 1]));
            }
        }
        firstFeet.insert(FootOf(g_plays.front()));
        // The cancel matters here: after EndAnimate alone, a footprint already waited for would
        // still come out and land in the next seed's list.
        cts.Cancel();
        steps->EndAnimate();
        world.Step();
    }
    EXPECT_EQ(firstFeet, (std::set<int>{0, 1}));
}

TEST_F(DudeFootstepsTest, AfterALongFrameTheFootprintsCatchUpOnTheFollowingFrames) {
    steps->stepTime = 0.05f;
    Engine::CancellationTokenSource cts;
    steps->BeginAnimate(cts.Token());
    const int64_t begun = Engine::Time::frameCount();
    world.loop.RunFrame(0.1);  // two steps' worth in one frame
    world.Step(4);
    // The schedule keeps its own beat: the step missed in the long frame follows on the next one, and
    // the one after comes on time (0.15 s), not a full step after the late footprint.
    ASSERT_EQ(g_plays.size(), 3u);
    // The footprints are due at 0.05, 0.1 and 0.15 s. The long frame ends at 0.1 s with two of
    // them due but plays one; the second follows a frame later, and the third comes three normal
    // frames after the long one, at 0.15 s.
    EXPECT_EQ(g_plays[0].frame, begun + 1);
    EXPECT_EQ(g_plays[1].frame, begun + 2);
    EXPECT_EQ(g_plays[2].frame, begun + 4);
    cts.Cancel();
}

TEST_F(DudeFootstepsTest, FootprintTakesTheDudesColourAndTheRootsYawInRadians) {
    body->SetColor(Engine::Color(0.2f, 0.6f, 0.9f, 1.0f));
    dude.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    steps->BeginAnimate({});
    world.Step(18);
    ASSERT_EQ(g_plays.size(), 1u);
    auto* player = dynamic_cast<Fx::ParticlePlayer*>(g_plays[0].player);
    ASSERT_NE(player, nullptr);
    // Placed at the foot in the world, not under the dude.
    EXPECT_EQ(player->transform().parent(), &fx.effects->transform());
    const glm::vec3 at = player->transform().position();
    // Either foot may come first, so the nearer one counts. The feet are read afresh because
    // turning the dude has moved them off leftFoot and rightFoot.
    EXPECT_NEAR(std::min(glm::distance(at, steps->feats[0]->position()), glm::distance(at, steps->feats[1]->position())),
                0.0f, 1e-5f);
    const Engine::ParticleMainModule& main = player->Particles().front()->main;
    EXPECT_EQ(main.startColor, Engine::MinMaxColor(Engine::Color(0.2f, 0.6f, 0.9f, 1.0f)));
    // 90 degrees is pi / 2 = 1.5707963. Equal ends of the range leave no random spread in the
    // turn.
    EXPECT_NEAR(main.startRotation.min, 1.5707963f, 1e-4f);
    EXPECT_NEAR(main.startRotation.max, 1.5707963f, 1e-4f);
    steps->EndAnimate();
}

TEST_F(DudeFootstepsTest, EndAnimateLetsTheWaitingFootprintOutButACancelledTokenDoesNot) {
    steps->BeginAnimate({});
    // Frame 18 brings the first footprint, so at frame 20 the run is waiting for the one due at
    // frame 36.
    world.Step(20);
    ASSERT_EQ(g_plays.size(), 1u);
    steps->EndAnimate();
    EXPECT_FALSE(steps->IsPlaying());
    // Runs to frame 80, past the marks at 36, 54 and 72, so a run that carried on would show more
    // than one extra footprint.
    world.Step(60);
    // The run was already waiting for the next footprint when it was ended.
    EXPECT_EQ(g_plays.size(), 2u);

    g_plays.clear();
    Engine::CancellationTokenSource cts;
    steps->BeginAnimate(cts.Token());
    // Ends before the first footprint at frame 18, so the cancel has to stop one that is still
    // being waited for.
    world.Step(10);
    cts.Cancel();
    world.Step(60);
    EXPECT_TRUE(g_plays.empty());
}

TEST_F(DudeFootstepsTest, AnEffectThatIsNotParticlesStopsTheFootsteps) {
    for (const std::string name : {"Plain", "Missing"}) {
        SCOPED_TRACE(name);
        g_plays.clear();
        steps->effect = name;
        steps->BeginAnimate({});
        world.Step(18);
        // EndAnimate was not called: the run ends by itself at the first footprint.
        EXPECT_FALSE(steps->IsPlaying());
        world.Step(60);
        // Plain is played once before the run finds that it has no particles to tint, while
        // Missing gives nothing to play. The 60 extra frames show that no further footprint is
        // tried.
        EXPECT_EQ(g_plays.size(), name == "Plain" ? 1u : 0u);
    }
}

}  // namespace
