// AudioSource and the voice pool on the null device, stepped by the test world at 1/60 s a frame: the
// null device keeps the same "is playing" timing a real one has, so these are the game's sound timings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "support/TestWorld.h"

namespace Engine {
namespace {

// A mono clip of `seconds` at 1000 frames a second.
std::unique_ptr<AudioClip> Clip(const char* name, double seconds) {
    // The cast drops any fraction of a sample, so 0.25 gives 250 samples and 0.5 gives 500. The
    // one constant value is enough because these tests check timing and voice counts, not sound.
    return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 1000), 1,
                                  1000);
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Destroyed in reverse: clips, then the system, then the scene (its sources), then the device.
    NullAudioDevice device;
    TestWorld world;
    // Takes the world's loop and the device by name, so both must be declared above it.
    AudioSystem system{world.loop, device};
    std::unique_ptr<AudioClip> halfSecond = Clip("half", 0.5);
    std::unique_ptr<AudioClip> quarterSecond = Clip("quarter", 0.25);

    // A null clip suits tests that only play one-shots or expect the missing-clip warning. The
    // scene holds the source, so the reference lasts only as long as its component. The object's
    // name matters: the disabled-source test looks for 'speaker' in the log.
    AudioSource& MakeSource(const AudioClip* clip = nullptr) {
        auto& source = world.scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        source.SetClip(clip);
        return source;
    }
    // Steps `frames` - 1 frames expecting the source to play throughout, then one more after which it
    // must have stopped.
    void ExpectPlaysForFrames(const AudioSource& source, int frames) {
        // Checks after each of the first `frames` - 1 steps, so a sound that ends early is
        // reported with its frame. The ASSERT leaves only this helper, and the calling test
        // carries on. One-shots count as playing too, so the source's longest sound sets the
        // number to pass.
        for (int i = 1; i < frames; ++i) {
            world.Step();
            ASSERT_TRUE(source.isPlaying()) << "stopped after " << i << " frames, expected " << frames;
        }
        world.Step();
        EXPECT_FALSE(source.isPlaying()) << "still playing after " << frames << " frames";
    }
};

TEST_F(AudioSourceTest, PlayLastsTheClipLengthInFrameTime) {
    AudioSource& source = MakeSource(halfSecond.get());
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    // 0.5 s at 60 frames a second is 30 frames.
    ExpectPlaysForFrames(source, 30);
    EXPECT_EQ(device.activeVoiceCount(), 0);
}

struct PitchCase {
    float pitch;
    // 30 divided by the pitch: 2.0 gives 15, 0.5 gives 60 and 1.5 gives 20.
    int frames;  // for the half-second clip
};

class AudioSourcePitchTest : public AudioSourceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(AudioSourcePitchTest, PitchScalesTheLength) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.SetPitch(GetParam().pitch);
    source.Play();
    ExpectPlaysForFrames(source, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Pitches, AudioSourcePitchTest,
                         ::testing::Values(PitchCase{1.0f, 30}, PitchCase{2.0f, 15}, PitchCase{0.5f, 60},
                                           PitchCase{1.5f, 20}),
                         [](const auto& info) {
                             // Test names come from the frame count alone, and gtest needs them
                             // unique, so two pitches with the same count would clash.
                             return "Lasts" + std::to_string(info.param.frames) + "Frames";
                         });

TEST_F(AudioSourceTest, PitchChangeReachesTheVoiceMidway) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.Play();
    world.Step(10);  // 1/6 s in, 1/3 s left
    source.SetPitch(2.0f);
    // At double speed the remaining 1/3 s of clip takes 1/6 s, which is 10 frames. A pitch read
    // only when Play is called would leave 20.
    ExpectPlaysForFrames(source, 10);
}

TEST_F(AudioSourceTest, TimeScaleZeroDoesNotHoldSounds) {
    Time::SetTimeScale(0.0f);
    AudioSource& source = MakeSource(quarterSecond.get());
    source.Play();
    // The quarter second still takes its usual 15 frames. If voices followed scaled time, the clip
    // would never advance and the last check would fail.
    ExpectPlaysForFrames(source, 15);
}

TEST_F(AudioSourceTest, LoopKeepsPlayingUntilLoopIsClearedThenEndsItsPass) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.SetLoop(true);
    source.Play();
    world.Step(45);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.25f, 1e-3f);  // 0.75 s wrapped

    source.SetLoop(false);
    // Clearing the loop does not cut the sound: the current pass stands at 0.25 s of 0.5 s, so 15
    // frames remain.
    ExpectPlaysForFrames(source, 15);
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, PlayRestartsTheClip) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.Play();
    world.Step(20);
    source.Play();
    EXPECT_EQ(source.time(), 0.0f);
    // The second Play replaces the first voice instead of adding one, and the clip then runs its
    // full 30 frames, not the 10 it had left.
    EXPECT_EQ(device.activeVoiceCount(), 1);
    ExpectPlaysForFrames(source, 30);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndPlay) {
    AudioSource& source = MakeSource(quarterSecond.get());
    source.PlayOneShot(*halfSecond);
    world.Step(15);
    source.PlayOneShot(*halfSecond, 0.5f);
    source.Play();  // does not cut the one-shots
    EXPECT_EQ(device.activeVoiceCount(), 3);

    // Counted from the first one-shot, that one covers frames 0 to 30, the second 15 to 45 and the
    // clip 15 to 30. At frame 30 only the second is left, with 15 frames to go.
    world.Step(15);  // the first one-shot and the quarter-second clip end
    EXPECT_EQ(device.activeVoiceCount(), 1);
    // One-shots alone keep isPlaying true, while time() follows only the source's own clip.
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);  // the clip itself is over
    ExpectPlaysForFrames(source, 15);
}

TEST_F(AudioSourceTest, StopEndsTheClipAndEveryOneShot) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.Play();
    source.PlayOneShot(*halfSecond);
    source.PlayOneShot(*quarterSecond);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(device.activeVoiceCount(), 0);
}

struct SilencingCase {
    const char* name;
    std::function<void(AudioSource&)> silence;
};

class AudioSourceSilencingTest : public AudioSourceTest,
                                 public ::testing::WithParamInterface<SilencingCase> {};

TEST_P(AudioSourceSilencingTest, StopsEverythingTheSourcePlays) {
    AudioSource& source = MakeSource(halfSecond.get());
    // A looping voice never runs out by itself, so if it is gone after one step, the silencing
    // must have ended it.
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(*halfSecond);
    AudioSource& other = MakeSource(halfSecond.get());
    other.Play();

    GetParam().silence(source);
    // The checks wait one step, so a way of silencing may take effect during the frame. After it
    // they use only the device and the other source, because the destroy cases may have ended
    // `source`.
    world.Step();
    EXPECT_EQ(device.activeVoiceCount(), 1);  // the other source's
    EXPECT_TRUE(other.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AudioSourceSilencingTest,
    ::testing::Values(
        SilencingCase{"DisableComponent", [](AudioSource& s) { s.SetEnabled(false); }},
        SilencingCase{"DeactivateObject", [](AudioSource& s) { s.gameObject().SetActive(false); }},
        SilencingCase{"DestroyObject", [](AudioSource& s) { GameObject::Destroy(s.gameObject()); }},
        SilencingCase{"DestroyComponent", [](AudioSource& s) { GameObject::Destroy(s); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, DisabledSourceRefusesToPlayWithAWarning) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.SetEnabled(false);
    // Capturing starts after the source is disabled, so the two warnings counted are those of Play
    // and PlayOneShot, one each.
    LogCapture log;
    source.Play();
    source.PlayOneShot(*halfSecond);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(log.Count(LogLevel::Warning, "disabled or inactive audio source ('speaker')"), 2u);
}

TEST_F(AudioSourceTest, PlayWithoutAClipWarnsAndAnEmptyClipPlaysNothing) {
    AudioSource& source = MakeSource();
    LogCapture log;
    source.Play();
    EXPECT_EQ(log.Count(LogLevel::Warning, "no clip"), 1u);

    // A clip with no samples is valid to create, and playing it leaves the source idle.
    const auto empty = AudioClip::FromSamples("empty", {}, 1, 1000);
    source.PlayOneShot(*empty);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenABuiltObjectIsActivated) {
    // Created inactive, so the clip and the play-on-awake setting are in place before
    // SetActive(true) wakes the components.
    GameObject& object = world.scene.CreateGameObject("built", nullptr, false);
    auto& eager = object.AddComponent<AudioSource>();
    eager.SetClip(halfSecond.get());
    eager.SetPlayOnAwake(true);
    auto& quiet = object.AddComponent<AudioSource>();  // play on awake is off unless set
    quiet.SetClip(halfSecond.get());

    object.SetActive(true);
    EXPECT_TRUE(eager.isPlaying());
    EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(AudioSourceTest, PausedDeviceHoldsItsSoundsAndStartsNewOnesOnResume) {
    AudioSource& source = MakeSource(halfSecond.get());
    source.Play();
    world.Step(10);
    device.Pause(true);
    AudioSource& late = MakeSource(quarterSecond.get());
    // A sound started during the pause counts as playing at once but uses up none of its length.
    late.Play();
    // Far more than the 20 frames `source` has left, so a voice that kept running would end here.
    world.Step(100);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(late.isPlaying());
    EXPECT_NEAR(source.time(), 10.0f / 60.0f, 1e-3f);

    device.Pause(false);
    // The late clip still needs all 15 of its frames, checked as 14 and then 1. By then `source`
    // has played 10 + 15 of its 30, which leaves 5.
    world.Step(14);
    EXPECT_TRUE(late.isPlaying());
    world.Step(1);
    EXPECT_FALSE(late.isPlaying());
    ExpectPlaysForFrames(source, 5);
}

TEST_F(AudioSourceTest, FreeingAClipStopsTheVoicesPlayingIt) {
    AudioSource& source = MakeSource();
    auto doomed = Clip("doomed", 1.0);
    source.PlayOneShot(*doomed);
    source.PlayOneShot(*halfSecond);
    // The clip is freed in mid-play, before the source that plays it. Only its own voice stops,
    // and the other one-shot runs its full 30 frames.
    doomed.reset();
    EXPECT_EQ(device.activeVoiceCount(), 1);
    ExpectPlaysForFrames(source, 30);
}

// The pool, on the device directly: voice ids, stealing, the one live device.
TEST(AudioDeviceTest, FullPoolStealsTheOldestOneShotElseTheOldestVoice) {
    NullAudioDevice device(3);
    const auto clip = Clip("c", 1.0);
    AudioDevice::VoiceSettings oneShot;
    oneShot.oneShot = true;

    const auto music = device.Play(*clip, {});
    const auto shotA = device.Play(*clip, oneShot);
    const auto shotB = device.Play(*clip, oneShot);
    // The three voices are taken, so this one steals. Music is the oldest, but one-shots go first,
    // so shotA ends.
    const auto shotC = device.Play(*clip, oneShot);
    EXPECT_TRUE(device.IsPlaying(music));
    // An id stands for one play, not for a place in the pool: shotA stays finished even though
    // shotC took its voice.
    EXPECT_FALSE(device.IsPlaying(shotA));
    EXPECT_TRUE(device.IsPlaying(shotB));
    EXPECT_TRUE(device.IsPlaying(shotC));

    const auto second = device.Play(*clip, {});  // takes shotB, the oldest one-shot left
    const auto third = device.Play(*clip, {});   // takes shotC
    EXPECT_FALSE(device.IsPlaying(shotB));
    EXPECT_FALSE(device.IsPlaying(shotC));
    const auto fourth = device.Play(*clip, {});  // no one-shots: the oldest voice goes
    EXPECT_FALSE(device.IsPlaying(music));
    EXPECT_TRUE(device.IsPlaying(second));
    EXPECT_TRUE(device.IsPlaying(third));
    EXPECT_TRUE(device.IsPlaying(fourth));
    EXPECT_EQ(device.activeVoiceCount(), 3);
}

TEST(AudioDeviceTest, OneLiveDeviceAtATime) {
    EXPECT_EQ(AudioDevice::Current(), nullptr);
    {
        auto device = AudioDevice::Create(false);
        EXPECT_EQ(device->backendName(), "null");
        EXPECT_EQ(AudioDevice::Current(), device.get());
        EXPECT_EQ(device->voiceCount(), AudioDevice::DefaultVoiceCount);
        // The failed construction must also leave the first device registered as the current one,
        // which the next check confirms.
        EXPECT_THROW(NullAudioDevice second, std::logic_error);
        EXPECT_EQ(AudioDevice::Current(), device.get());
        device->SetMasterVolume(3.0f);
        // Volume is clamped, so 3.0 is stored as 1.0.
        EXPECT_EQ(device->masterVolume(), 1.0f);
    }
    EXPECT_EQ(AudioDevice::Current(), nullptr);
}

TEST(AudioDeviceTest, ClipsOutlivingTheirDevicePlayOnTheNextOne) {
    const auto clip = Clip("kept", 0.5);
    {
        NullAudioDevice first;
        // This voice is still playing when its device is destroyed, while the clip lives on.
        first.Play(*clip, {});
    }
    NullAudioDevice second;
    const auto voice = second.Play(*clip, {});
    second.Update(0.25);
    EXPECT_TRUE(second.IsPlaying(voice));
    // Two updates of 0.25 s add up to exactly 0.5 s, the clip's length, and reaching the end
    // counts as finished.
    second.Update(0.25);
    EXPECT_FALSE(second.IsPlaying(voice));
}

}  // namespace
}  // namespace Engine
