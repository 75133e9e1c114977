// The three kinds of player: what Play, Stop and Fade do to emitters, sources and listed players, and when
// each kind raises EndEffect; and EffectApplier's recolouring.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/AudioPlayer.h"
#include "effects/CompositePlayer.h"
#include "effects/EffectApplier.h"
#include "effects/ParticlePlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "support/TestWorld.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::AudioPlayer;
using Corvane::Core::Effects::CompositePlayer;
using Corvane::Core::Effects::EffectApplier;
using Corvane::Core::Effects::EffectPlayer;
using Corvane::Core::Effects::ParticlePlayer;

// Not a usable rotation but a marker for none. `Play` puts the identity, with w = 1, in its place.
const glm::quat NoRotation(0.0f, 0.0f, 0.0f, 0.0f);

// Drives the players directly, with no registry around them. Nothing sweeps or recycles a copy
// here, so every `EndEffect` counted comes from the player's own `Stop`, or from a fade that ends
// in one.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Random::InitState(11); }
    // The time scale is global, and one test sets it to zero. Left that way it would freeze game
    // time in the tests that follow.
    void TearDown() override { Engine::Time::SetTimeScale(1.0f); }

    // A looping emitter (rate 50/s, particles living 0.5 s) on the root and a one-shot burst on a child.
    ParticlePlayer& MakeParticles() {
        // Created inactive, like an idle copy in a pool, so the tests also see `Play` switch the
        // object on.
        Engine::GameObject& root = world.scene.CreateGameObject("fx", nullptr, false);
        auto& player = root.AddComponent<ParticlePlayer>();
        auto& loop = root.AddComponent<Engine::ParticleSystem>();
        loop.main.startLifetime = 0.5f;
        loop.emission.rateOverTime = 50.0f;
        Engine::GameObject& child = world.scene.CreateGameObject("burst", &root.transform());
        auto& burst = child.AddComponent<Engine::ParticleSystem>();
        burst.main.loop = false;
        burst.main.duration = 0.1f;
        burst.main.startLifetime = 0.3f;
        // Set to something other than None on purpose: the player has to override it, or the
        // emitter would switch its object off behind the registry's back.
        burst.main.stopAction = Engine::ParticleSystemStopAction::Disable;
        burst.emission.rateOverTime = 0.0f;
        burst.emission.bursts = {Engine::ParticleBurst{0.0f, 10.0f, 1, 0.01f}};
        // Has to come after both emitters exist, since it gathers the ones found on the root and
        // below it. The root's emitter ends up at index 0 and the child's at index 1.
        player.CollectParticles();
        player.EndEffect.Subscribe([this](EffectPlayer&) { ++ended; });
        return player;
    }

    // Sums over the emitters, so zero means that neither the loop nor the burst has a particle
    // left.
    int LiveParticles(const ParticlePlayer& player) const {
        int n = 0;
        for (const Engine::ParticleSystem* s : player.Particles()) {
            n += s->particleCount();
        }
        return n;
    }

    TestWorld world;
    int ended = 0;
};

TEST_F(PlayerTest, ParticlePlayerPlaysItsEmittersAndLoopsWhenAnyDoes) {
    ParticlePlayer& player = MakeParticles();
    ASSERT_EQ(player.Particles().size(), 2u);
    EXPECT_FALSE(player.IsPlaying());
    // One looping emitter is enough: the burst on the child does not loop, yet the whole player
    // counts as looping.
    EXPECT_TRUE(player.IsLooping()) << "the root's emitter loops";

    player.Play(nullptr, {1, 2, 3}, NoRotation);
    EXPECT_TRUE(player.gameObject().activeSelf());
    EXPECT_EQ(player.transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(player.transform().localRotation(), glm::quat(1, 0, 0, 0)) << "all zeros is no rotation";
    EXPECT_EQ(player.Particles()[1]->main.stopAction, Engine::ParticleSystemStopAction::None)
        << "only the registry switches copies off";
    for (const Engine::ParticleSystem* s : player.Particles()) {
        EXPECT_TRUE(s->isEmitting());
    }
    EXPECT_TRUE(player.IsPlaying());
    world.Step(3);
    // Three steps are 0.05 s, in which the loop emits two or three particles at 50 per second,
    // while the burst adds ten at once. More than ten therefore needs both emitters to run.
    EXPECT_GT(LiveParticles(player), 10);
}

TEST_F(PlayerTest, ParticleStopClearsAtOnceAndFadeLetsTheParticlesLiveOut) {
    ParticlePlayer& player = MakeParticles();
    player.Play(nullptr, {}, NoRotation);
    world.Step(5);
    // `Stop` ends the player in the call itself. The count, the particles and the playing state
    // are all checked before another step runs.
    player.Stop();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(LiveParticles(player), 0);
    EXPECT_FALSE(player.IsPlaying());

    player.Play(nullptr, {}, NoRotation);
    world.Step(5);
    ASSERT_GT(LiveParticles(player), 0);
    player.Fade();
    EXPECT_TRUE(player.IsFading());
    for (const Engine::ParticleSystem* s : player.Particles()) {
        EXPECT_FALSE(s->isEmitting());
    }
    // The particles live out their lives; the routine sees the last one gone at its next step and stops.
    int lastParticleFrame = -1;
    int frames = 0;
    // `ended` is 1 from the `Stop` above, so the loop runs until the fade raises it to 2. The
    // limit of 120 frames keeps a fade that never ends from hanging the test.
    while (ended == 1 && frames < 120) {
        world.Step();
        ++frames;
        // Keeps the first frame with no particles left; the test on the negative start value stops
        // later frames from overwriting it.
        if (LiveParticles(player) == 0 && lastParticleFrame < 0) {
            lastParticleFrame = frames;
        }
    }
    EXPECT_EQ(ended, 2) << "the fade ends by stopping the player";
    // 0.5 s are 30 steps. The youngest particle may have been emitted a little before the fade
    // began, so the last death is expected somewhere from frame 25 to 31, not at one exact frame.
    EXPECT_GE(lastParticleFrame, 25) << "the root's particles live 0.5 s";
    EXPECT_LE(lastParticleFrame, 31);
    // The routine looks at the particles before they are updated within a step, so it sees the
    // empty emitters one frame after the test does.
    EXPECT_EQ(frames, lastParticleFrame + 1);
    EXPECT_FALSE(player.IsFading());
}

// The player was never played, so its object is inactive and could not carry a routine over
// several frames. `Fade` must then stop it directly, or `EndEffect` would never be raised.
TEST_F(PlayerTest, FadeOnAnInactiveCopyStopsItInTheSameCall) {
    ParticlePlayer& player = MakeParticles();
    player.Fade();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.IsFading());
}

TEST_F(PlayerTest, StopDuringAFadeEndsTheFadeRoutine) {
    ParticlePlayer& player = MakeParticles();
    player.Play(nullptr, {}, NoRotation);
    world.Step(5);
    player.Fade();
    player.Stop();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.IsFading());
    player.Play(nullptr, {}, NoRotation);  // plays on: the old routine must not stop it
    // Sixty steps are one second, twice the life of the longest-lived particles. A routine left
    // over from the fade would have had time to stop the new play; the looping emitter keeps the
    // player going otherwise.
    world.Step(60);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(player.IsPlaying());
}

// A ten-second tone on the null device, which keeps the timing a real device has.
class AudioPlayerTest : public PlayerTest {
protected:
    // Each call makes a new sound object and points `source` at the newest one, while every player
    // made here adds to the same `ended` counter.
    AudioPlayer& MakeAudio() {
        Engine::GameObject& root = world.scene.CreateGameObject("sound", nullptr, false);
        auto& player = root.AddComponent<AudioPlayer>();
        source = &root.AddComponent<Engine::AudioSource>();
        source->SetClip(clip.get());
        player.EndEffect.Subscribe([this](EffectPlayer&) { ++ended; });
        return player;
    }

    Engine::NullAudioDevice device;
    Engine::AudioSystem system{world.loop, device};
    // 10000 samples at 1000 per second on one channel give the ten seconds. The longest test runs
    // for about two, so the clip never ends by itself and an end must come from a stop or a fade.
    std::unique_ptr<Engine::AudioClip> clip =
        Engine::AudioClip::FromSamples("tone", std::vector<int16_t>(10000, 1000), 1, 1000);
    Engine::AudioSource* source = nullptr;
};

TEST_F(AudioPlayerTest, FadeReachesHalfVolumeHalfwayAndStopsAtTheEnd) {
    AudioPlayer& player = MakeAudio();
    // The default of 1.5 s is 90 steps of 1/60 s, which is why the steps below come in two halves
    // of 45.
    EXPECT_FLOAT_EQ(player.FadeTime(), 1.5f);
    player.Play(nullptr, {}, NoRotation);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    player.Fade();
    world.Step(45);
    EXPECT_NEAR(source->volume(), 0.5f, 1e-3f);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(ended, 0);
    world.Step(45);
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    EXPECT_FALSE(source->isPlaying());

    // The fade has left the source at volume 0. Unless `Play` resets it, a reused copy would be
    // silent.
    player.Play(nullptr, {}, NoRotation);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f) << "every play starts at full volume";
}

TEST_F(AudioPlayerTest, FadingAgainRestartsFromTheCurrentVolume) {
    AudioPlayer& player = MakeAudio();
    player.Play(nullptr, {}, NoRotation);
    player.Fade();
    world.Step(45);
    // The second fade takes its full 1.5 s again but starts from 0.5. Half of that time brings the
    // volume to 0.25, where the first fade alone would have reached 0 and stopped the player.
    player.Fade();
    world.Step(45);
    EXPECT_NEAR(source->volume(), 0.25f, 1e-3f);
    EXPECT_EQ(ended, 0);
}

TEST_F(AudioPlayerTest, RealTimeFadeRunsUnderAZeroTimeScaleAndGameTimeFadeWaits) {
    for (const bool realTime : {true, false}) {
        SCOPED_TRACE(realTime ? "real time" : "game time");
        // The counter is shared by both rounds, so it is reset before the second player is made.
        ended = 0;
        AudioPlayer& player = MakeAudio();
        player.SetFadeRealTime(realTime);
        player.Play(nullptr, {}, NoRotation);
        Engine::Time::SetTimeScale(0.0f);
        player.Fade();
        world.Step(45);
        // With the time scale at zero the real-time fade is halfway through after 45 steps, while
        // the game-time fade has not moved from full volume.
        EXPECT_NEAR(source->volume(), realTime ? 0.5f : 1.0f, 1e-3f);
        Engine::Time::SetTimeScale(1.0f);
        // The real-time fade has 45 of its 90 steps left; the game-time fade still needs all 90.
        world.Step(realTime ? 45 : 90);
        EXPECT_EQ(ended, 1) << "the game-time fade goes on once time runs again";
        EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    }
}

TEST_F(AudioPlayerTest, FadeToAVolumeWithoutStopKeepsPlaying) {
    AudioPlayer& player = MakeAudio();
    player.Play(nullptr, {}, NoRotation);
    player.Fade(0.4f, false);
    // 120 steps are two seconds, longer than the default fade. The volume must have stopped at
    // 0.4, and the fade must be over although the sound plays on.
    world.Step(120);
    EXPECT_FLOAT_EQ(source->volume(), 0.4f);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.IsFading());
}

TEST_F(AudioPlayerTest, CompositePlaysStopsAndFadesEveryListedPlayer) {
    Engine::GameObject& root = world.scene.CreateGameObject("combo", nullptr, false);
    auto& composite = root.AddComponent<CompositePlayer>();
    // The order in which the components are added is the order of the list that `CollectPlayers`
    // builds, which the check below relies on.
    auto& particles = root.AddComponent<ParticlePlayer>();
    auto& emitter = root.AddComponent<Engine::ParticleSystem>();
    emitter.main.startLifetime = 0.2f;
    emitter.emission.rateOverTime = 30.0f;
    particles.CollectParticles();
    auto& audio = root.AddComponent<AudioPlayer>();
    root.AddComponent<Engine::AudioSource>().SetClip(clip.get());
    audio.SetFadeTime(0.5f);
    // Called once the other players are in place. The composite is an `EffectPlayer` on the same
    // object and has to leave itself out, or playing it would call itself without end.
    composite.CollectPlayers();
    ASSERT_EQ(composite.Players(), (std::vector<EffectPlayer*>{&particles, &audio})) << "never itself";
    composite.EndEffect.Subscribe([this](EffectPlayer&) { ++ended; });

    composite.Play(nullptr, {0, 0, 2}, NoRotation);
    EXPECT_TRUE(particles.IsPlaying());
    EXPECT_TRUE(audio.IsPlaying());
    EXPECT_TRUE(composite.IsPlaying());
    EXPECT_TRUE(composite.IsLooping()) << "the emitter loops";
    world.Step(5);
    composite.Stop();
    // Both parts stop as well, but the composite raises its own event once.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(particles.IsPlaying());
    EXPECT_FALSE(audio.IsPlaying());

    composite.Play(nullptr, {0, 0, 2}, NoRotation);
    world.Step(5);
    composite.Fade();
    // Twenty steps are 0.33 s: past the 0.2 s the particles live, but short of the 0.5 s, or 30
    // steps, of the sound's fade.
    world.Step(20);
    EXPECT_FALSE(particles.IsPlaying()) << "its particles lived out 0.2 s";
    EXPECT_TRUE(audio.IsPlaying()) << "the sound still fades";
    EXPECT_EQ(ended, 1) << "the composite waits for every part";
    // This makes 32 steps since the fade began, two more than the sound needs, which leaves the
    // composite time to see that its last part has ended.
    world.Step(12);
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(composite.IsPlaying());
}

TEST_F(AudioPlayerTest, SetColorRecoloursParticlePlayersOnly) {
    ParticlePlayer& particles = MakeParticles();
    // Starts from a range between two colours, so the check can tell a full replacement from a
    // change to one end of the range.
    particles.Particles()[0]->main.startColor = Engine::MinMaxColor(Engine::Color::Black(), Engine::Color::White());
    const Engine::Color red(1.0f, 0.2f, 0.1f, 1.0f);
    // The cast picks the overload for the base type, which has to find out at run time that this
    // is a particle player.
    EXPECT_EQ(EffectApplier::SetColor(static_cast<EffectPlayer*>(&particles), red), &particles);
    for (const Engine::ParticleSystem* s : particles.Particles()) {
        EXPECT_EQ(s->main.startColor, Engine::MinMaxColor(red)) << "a range becomes the one colour";
    }

    AudioPlayer& audio = MakeAudio();
    // A player without particles is handed back unchanged, so a call can be chained whatever kind
    // of effect it got.
    EXPECT_EQ(EffectApplier::SetColor(static_cast<EffectPlayer*>(&audio), red), &audio);
    // The casts choose the overload, since a bare nullptr would fit both. Each of them must pass
    // null through, as a play that yields nothing returns null.
    EXPECT_EQ(EffectApplier::SetColor(static_cast<EffectPlayer*>(nullptr), red), nullptr);
    EXPECT_EQ(EffectApplier::SetColor(static_cast<ParticlePlayer*>(nullptr), red), nullptr);
}

}  // namespace
}  // namespace EffectsTests
