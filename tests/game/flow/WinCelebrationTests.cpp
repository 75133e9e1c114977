// The win celebration on the shipped templates (the painting view, the banner, the confetti effect) with
// the real dude manager: the jingle, each live dude sent to the nearer side just off the picture, confetti
// in the painting's palette over the picture, a word from the banner's list that pops and goes; a restart
// takes banner and confetti away at once.
#include "game/flow/WinCelebration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effects/EffectInstaller.h"
#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "effects/EffectTemplates.h"
#include "effects/ParticlePlayer.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/DudeSpawner.h"
#include "game/dudes/DudeTemplates.h"
#include "game/dudes/DudesTestSupport.h"
#include "game/flow/LevelFakes.h"
#include "game/paintings/PainterFixture.h"
#include "game/paintings/PaintingCanvasTemplate.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/ui/UITemplates.h"
#include "game/ui/WinBanner.h"

namespace {

using namespace DudesTest;
using namespace PaintingsTesting;
using CoreMechanic::WinCelebration;
using CoreMechanic::Dudes::Behaviours::Behaviour;

constexpr Color Pink{1.0f, 0.6f, 0.7f, 1.0f};
constexpr Color Teal{0.2f, 0.7f, 0.7f, 1.0f};
constexpr Color Gold{1.0f, 0.8f, 0.2f, 1.0f};

// Reads the same template folder that SetUp gives the library, so the expected words and times
// follow the shipped data and a retuned banner needs no edit here. A file that can't be opened
// makes parse throw, which fails the test rather than yielding an empty object.
nlohmann::json ShippedBanner() {
    std::ifstream in(std::filesystem::path(PD_ASSETS_DIR) / "templates/UI/WinBanner.json");
    return nlohmann::json::parse(in);
}

// The celebration, dude manager, spawner and templates are real, while the task factory, task
// giver, spawns, dude pool and sound are test doubles. The tests therefore read what was asked
// for, in factory.calls and sound.played, and look at the real banner and particles for what is
// shown.
class WinCelebrationTest : public RenderTest {
protected:
    // The order matters: the base fixture comes first, the templates are registered and the
    // effects installed before anything is instantiated or resolved, and the manager exists before
    // the celebration that is handed it. If the view is missing, the assertion leaves SetUp early
    // and the test body is skipped, but TearDown still runs with the later pointers null.
    void SetUp() override {
        RenderTest::SetUp();
        Engine::Time::Reset();
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);
        // A fixed seed makes draws from Engine::Random repeat from run to run, so checks on random
        // results don't pass one time and fail the next.
        Engine::Random::InitState(11);
        world = std::make_unique<DudesWorld>();
        world->AddGround();
        container.BindInstance<Engine::Camera>(*world->camera);
        CoreMechanic::Paintings::RegisterPaintingCanvasTemplate(templates);
        GameUI::RegisterUITemplates(templates);
        Corvane::Core::Effects::RegisterEffectTemplates(templates);
        CoreMechanic::Dudes::RegisterDudeTemplates(templates);
        Corvane::Core::Effects::EffectInstaller::Install(container, templates, world->world.scene);
        instantiator = std::make_unique<Engine::Instantiator>(templates, world->world.scene, container);
        view = instantiator->Instantiate("PaintingCanvas")
                   .GetComponentInChildren<CoreMechanic::Paintings::PaintingCanvasUI>(true);
        ASSERT_NE(view, nullptr);
        pool = std::make_unique<FakeDudesPool>(world->world.scene);
        spawner = std::make_unique<CoreMechanic::Dudes::DudeSpawner>(*pool, config, *world->camera);
        manager = std::make_unique<CoreMechanic::Dudes::DudeManager>(*spawner);
        celebration = std::make_unique<WinCelebration>(
            *instantiator, [] { return nullptr; }, *manager, factory, sound,
            &container.Resolve<Corvane::Core::Effects::EffectManager>());
        // The level runs on the token that TearDown cancels, and takes its dudes from spawns,
        // which is how SpawnAt brings one in.
        manager->BeginLevel(Behaviour{&giver, &spawns, false}, painting->ActivePalette(), level.Token());
    }
    // Cancels the level and destroys detached tasks while the manager and the world still exist,
    // then takes objects down in the reverse of their building: celebration, manager, world, and
    // the base fixture last.
    void TearDown() override {
        level.Cancel();
        world->world.loop.Tasks().DestroyDetached();
        celebration.reset();
        manager.reset();
        world.reset();
        RenderTest::TearDown();
    }

    // Places the dude before announcing it, so listeners to the spawned event already find it at
    // its point of the picture, given in the view's 0 to 1 coordinates.
    Dude& SpawnAt(glm::vec2 uv) {
        Dude& dude = spawner->SpawnDude();
        dude.transform().SetPosition(view->GetWorldPosition(uv));
        spawns.spawned.Invoke(dude);
        return dude;
    }
    // Every live confetti particle's colour, without its fade.
    std::vector<Color> ConfettiColours() {
        // An empty result can mean no confetti, an effect of another type, or no live particles,
        // because the cast of a null pointer is null too. Callers check the size before relying on
        // the colours.
        std::vector<Color> colours;
        auto* player = dynamic_cast<Corvane::Core::Effects::ParticlePlayer*>(celebration->Confetti());
        if (player == nullptr) {
            return colours;
        }
        for (Engine::ParticleSystem* system : player->Particles()) {
            std::vector<Engine::Particle> particles(static_cast<size_t>(system->particleCount()));
            system->GetParticles(particles);
            for (const Engine::Particle& p : particles) {
                colours.push_back(p.color);
            }
        }
        return colours;
    }

    // Three colours are listed although the single blob uses only Pink.
    std::unique_ptr<Painting> painting = std::make_unique<Painting>(
        MakeMask(64, 64), std::make_unique<Engine::Texture2D>(1, 1), nullptr, std::vector<Color>{Pink, Teal, Gold},
        std::vector<Blob>{Blob(Pink, {0.25f, 0.5f}, 0.3f, 10.0f)}, BehaviourOverrides::Default,
        std::vector<Modifier>{}, 5);
    std::unique_ptr<DudesWorld> world;
    Engine::Container container;
    Engine::TemplateLibrary templates{std::filesystem::path(PD_ASSETS_DIR) / "templates"};
    std::unique_ptr<Engine::Instantiator> instantiator;
    CoreMechanic::Paintings::PaintingCanvasUI* view = nullptr;
    Configs::DudesConfig config = MakeConfig();
    std::unique_ptr<FakeDudesPool> pool;
    std::unique_ptr<CoreMechanic::Dudes::DudeSpawner> spawner;
    std::unique_ptr<CoreMechanic::Dudes::DudeManager> manager;
    // Built from config, which must stay declared above it because members are initialised in
    // declaration order.
    FakeTaskFactory factory{config};
    HandSpawns spawns;
    RecordingTaskGiver giver;
    FlowTesting::FakeSound sound;
    Engine::CancellationTokenSource level;
    std::unique_ptr<WinCelebration> celebration;
};

TEST_F(WinCelebrationTest, JingleDudesAsideConfettiInThePaletteAndAWordThatPopsAndGoes) {
    // At 0.3 across, the left edge is nearer (0.3 against 0.7); at 0.9 the right one is.
    Dude& left = SpawnAt({0.3f, 0.8f});
    Dude& right = SpawnAt({0.9f, 0.2f});
    Dude& outside = SpawnAt({1.0f, 0.5f});
    // Starts 0.8 beyond the right edge, so it must stay on that side and not be sent across the
    // picture.
    outside.transform().SetPosition(outside.transform().position() + glm::vec3(0.8f, 0.0f, 0.0f));  // walking in
    celebration->Begin(*painting, *view);
    EXPECT_EQ(sound.played, (std::vector<std::string>{std::string(CoreMechanic::ISoundPlayer::WinClip)}));

    // Each dude's cheer ends beside the picture, on its nearer side, at its own depth.
    const glm::vec3 a = view->GetWorldPosition({0.0f, 0.0f});
    const glm::vec3 b = view->GetWorldPosition({1.0f, 1.0f});
    // Sorting the two corners keeps the side checks independent of which corner has the smaller x.
    const float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    // Fatal on a mismatch, since the calls are indexed below; they are expected in spawn order.
    ASSERT_EQ(factory.Kinds(), (std::vector<std::string>{"cheer", "cheer", "cheer"}));
    const auto& calls = factory.calls;
    EXPECT_EQ(calls[0].dude, &left);
    EXPECT_LT(calls[0].point.x, minX - 0.5f);
    EXPECT_EQ(calls[1].dude, &right);
    EXPECT_GT(calls[1].point.x, maxX + 0.5f);
    EXPECT_GT(calls[2].point.x, maxX + 0.5f);
    EXPECT_NEAR(calls[0].point.z, left.transform().position().z, 1e-4f);
    EXPECT_NEAR(calls[1].point.z, right.transform().position().z, 1e-4f);
    EXPECT_EQ(calls[1].priority, 3);
    EXPECT_EQ(spawns.completes, 1) << "no dude comes in over the finished picture";

    // Confetti over the picture, in the painting's colours, every one of them.
    world->world.Step(3);
    const std::vector<Color> colours = ConfettiColours();
    // Enough pieces for each palette colour to be expected among them; with none, the loop below
    // would check nothing.
    ASSERT_GE(colours.size(), 40u);
    std::set<int> seen;
    const std::vector<Color> palette = painting->ActivePalette();
    // Checked both ways: each piece must match a palette entry, and the set of matched indices
    // must cover the whole palette, so confetti in one correct colour still fails.
    for (const Color& c : colours) {
        const auto it = std::find_if(palette.begin(), palette.end(), [&](const Color& p) { return Near(p, c); });
        ASSERT_NE(it, palette.end()) << "a confetti piece in " << c.r << ", " << c.g << ", " << c.b;
        seen.insert(static_cast<int>(it - palette.begin()));
    }
    EXPECT_EQ(seen.size(), palette.size());
    const glm::vec3 centre = celebration->Confetti()->transform().position();
    EXPECT_NEAR(glm::distance(centre, view->GetWorldPosition({0.5f, 0.5f})), 0.0f, 1e-4f);

    // A word of the banner's list, shown, then gone by the end of its pop, hold and fade.
    GameUI::WinBanner* banner = celebration->Banner();
    ASSERT_NE(banner, nullptr);
    const nlohmann::json data = ShippedBanner();
    const std::vector<std::string> words = data["words"];
    EXPECT_NE(std::find(words.begin(), words.end(), banner->Word()), words.end()) << banner->Word();
    EXPECT_TRUE(banner->Showing());
    // At 60 frames a second, a total of 2 s would be 120 frames. Three were stepped above, so 114
    // more reach frame 117, still showing, and another 10 reach 127, past the end.
    const float shown = data["popTime"].get<float>() + data["holdTime"].get<float>() + data["fadeTime"].get<float>();
    world->world.Step(static_cast<int>(shown * 60.0f) - 6);
    EXPECT_TRUE(banner->Showing());
    world->world.Step(10);
    EXPECT_FALSE(banner->Showing());
}

TEST_F(WinCelebrationTest, TheWordComesFromTheSeededGeneratorSoARunRepeats) {
    std::vector<std::string> first, again;
    // Both runs start from the same seed and call Begin six times with no Stop or frame between,
    // so each win begins over the one before.
    for (std::vector<std::string>* run : {&first, &again}) {
        Engine::Random::InitState(5);
        for (int win = 0; win < 6; ++win) {
            celebration->Begin(*painting, *view);
            run->push_back(celebration->Banner()->Word());
        }
    }
    EXPECT_EQ(first, again);
    // A banner stuck on one word would pass the comparison above, so at least two different words
    // are required.
    EXPECT_GT(std::set<std::string>(first.begin(), first.end()).size(), 1u) << "the words vary";
}

TEST_F(WinCelebrationTest, StopTakesTheBannerAndTheConfettiAwayAtOnce) {
    SpawnAt({0.5f, 0.5f});
    celebration->Begin(*painting, *view);
    world->world.Step(3);
    ASSERT_FALSE(ConfettiColours().empty());
    // Taken before Stop, because Confetti() returns null afterwards and the particle systems still
    // have to be inspected.
    auto* confetti = dynamic_cast<Corvane::Core::Effects::ParticlePlayer*>(celebration->Confetti());
    ASSERT_NE(confetti, nullptr);

    celebration->Stop();
    EXPECT_FALSE(celebration->Banner()->Showing());
    EXPECT_EQ(celebration->Confetti(), nullptr);
    for (Engine::ParticleSystem* system : confetti->Particles()) {
        EXPECT_EQ(system->particleCount(), 0);
        EXPECT_FALSE(system->isEmitting());
    }
    // One more second of frames would reveal anything still pending that shows the banner again.
    world->world.Step(60);
    EXPECT_FALSE(celebration->Banner()->Showing()) << "nothing brings it back";
}

}  // namespace
