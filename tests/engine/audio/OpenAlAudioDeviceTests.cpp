// The OpenAL back end through OpenAL Soft. OpenAL Soft reads its configuration (ALSOFT_CONF) once per
// process, so each test runs its body in a fresh child process (gtest's death-test machinery re-runs
// this executable for just that test) with its own configuration: the wave writer, whose output file
// shows what was really mixed; the null back end; and a back end that does not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenAlAudioDevice.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {

// In the child: its failures go to stderr, which the parent shows, and decide the exit code.
[[noreturn]] void ExitWithChildFailures() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed()) {
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
        }
    }
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs `body` in a child process; it passes when no check in the body failed.
void ExpectInFreshProcess(void (*body)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            ExitWithChildFailures();
        },
        ::testing::ExitedWithCode(0), "");
}

fs::path TempPath(const std::string& what) {
    return fs::temp_directory_path() / ("pd-openal-" + std::to_string(::getpid()) + "-" + what);
}

// Points OpenAL Soft at a configuration file with `text` for the life of the object; it must be made
// before the process's first OpenAL call.
class OpenAlSoftConfig {
public:
    explicit OpenAlSoftConfig(const std::string& text) {
        std::ofstream(_path) << text;
        setenv("ALSOFT_CONF", _path.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");  // the file decides, not the caller's environment
    }
    ~OpenAlSoftConfig() { fs::remove(_path); }
    OpenAlSoftConfig(const OpenAlSoftConfig&) = delete;
    OpenAlSoftConfig& operator=(const OpenAlSoftConfig&) = delete;

private:
    fs::path _path = TempPath("alsoft.conf");
};

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A sine of `seconds` at 44.1 kHz, mono, at `amplitude` of full scale.
std::unique_ptr<AudioClip> Tone(double seconds, double hertz, double amplitude) {
    const int rate = 44100;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * hertz * static_cast<double>(i) / rate;
        samples[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase)));
    }
    return AudioClip::FromSamples("tone", std::move(samples), 1, rate);
}

// OpenAL Soft mixes on its own thread, in real time only while the machine keeps up: the device's sample
// clock, not the wall clock, says how much sound went by. Sleeping only hands the mixer the processor.
double Mixed(const OpenAlAudioDevice& device) {
    const double seconds = device.MixedSeconds();
    if (seconds < 0.0) {
        ADD_FAILURE() << "OpenAL Soft keeps no device clock";
    }
    return seconds;
}

// Waits until the device has mixed `seconds` more sound.
void WaitMixed(const OpenAlAudioDevice& device, double seconds) {
    const double from = Mixed(device);
    if (from < 0.0) {
        return;  // no clock: Mixed has already failed the test
    }
    while (Mixed(device) - from < seconds) {
        Sleep(0.002);
    }
}

// Runs `frame` until `playing` turns false: the seconds of sound the device had mixed by then since
// `from` (its clock, read before the sound began), or -1 once `limit` seconds went by still playing.
double MixedUntilSilent(const OpenAlAudioDevice& device, double from, const std::function<void()>& frame,
                        const std::function<bool()>& playing, double limit = 3.0) {
    if (from < 0.0) {
        return -1.0;  // no clock: Mixed has already failed the test
    }
    for (;;) {
        Sleep(0.005);
        frame();
        const double now = Mixed(device);
        if (!playing()) {
            // The block in which the mixer ended the sound may not be on the clock yet.
            while (Mixed(device) == now) {
                Sleep(0.001);
            }
            return Mixed(device) - from;
        }
        if (now - from > limit) {
            return -1.0;
        }
    }
}

struct Burst {
    double start = 0, end = 0;  // seconds into the file
    int peak = 0;
};

// Runs of sound louder than `threshold` in the left channel, joined across the short dips of a
// sine's zero crossings.
std::vector<Burst> FindBursts(const AudioClip& wav, int threshold) {
    std::vector<Burst> bursts;
    const auto& d = wav.data();
    const int64_t join = wav.frequency() / 100;  // 10 ms
    int64_t lastLoud = -join - 1;
    for (int64_t frame = 0; frame < wav.samples(); ++frame) {
        const int v = std::abs(static_cast<int>(d[static_cast<size_t>(frame * wav.channels())]));
        if (v < threshold) {
            continue;
        }
        if (frame - lastLoud > join) {
            bursts.push_back({static_cast<double>(frame) / wav.frequency(), 0, 0});
        }
        bursts.back().end = static_cast<double>(frame + 1) / wav.frequency();
        bursts.back().peak = std::max(bursts.back().peak, v);
        lastLoud = frame;
    }
    return bursts;
}

void PlaysThroughTheWaveWriter() {
    const fs::path out = TempPath("out.wav");
    const OpenAlSoftConfig config(
        "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = " + out.string() + "\n");
    const auto tone = Tone(0.2, 440.0, 0.5);
    {
        LogCapture log;
        auto device = AudioDevice::Create(true);
        ASSERT_EQ(device->backendName(), "OpenAL (Wave File Writer)")
            << "OpenAL Soft's wave writer did not open";
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
        const auto& openAl = dynamic_cast<const OpenAlAudioDevice&>(*device);

        TestWorld world;
        AudioSystem system(world.loop, *device);
        AudioSource& source = world.scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        source.SetClip(tone.get());
        const auto frame = [&world] { world.Step(); };  // the frame's audio update polls OpenAL
        const auto playing = [&source] { return source.isPlaying(); };
        // Playing for as long as the clip lasts (at its pitch), in mixed sound, however busy the machine.
        const auto playsFor = [&](double seconds) {
            const double from = Mixed(openAl);
            source.Play();
            EXPECT_TRUE(source.isPlaying());
            EXPECT_GE(MixedUntilSilent(openAl, from, frame, playing), seconds - 1e-4);
        };
        playsFor(0.2);
        WaitMixed(openAl, 0.1);  // a gap, to tell the sounds apart in the file

        // Twice as fast and half as loud: half as long, half the peak.
        source.SetPitch(2.0f);
        source.SetVolume(0.5f);
        playsFor(0.1);
        WaitMixed(openAl, 0.1);

        // Nothing is heard at master volume 0.
        device->SetMasterVolume(0.0f);
        source.SetPitch(1.0f);
        playsFor(0.2);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }  // the device closes, and the writer finishes the file

    const auto wav = AudioClip::LoadWav(out.string());
    fs::remove(out);
    ASSERT_EQ(wav->frequency(), 44100);
    const auto bursts = FindBursts(*wav, 1000);
    ASSERT_EQ(bursts.size(), 2u) << "expected the tone, then the faster, quieter tone, then silence";
    ASSERT_GT(wav->lengthExact(), bursts[1].end + 0.25) << "the file ends before the muted tone was mixed";
    // A centred mono source reaches each stereo channel 3 to 4.5 dB down, by OpenAL Soft's pan law.
    const double level = bursts[0].peak / (0.5 * 32767);
    EXPECT_GT(level, 0.55);
    EXPECT_LT(level, 0.75);
    EXPECT_NEAR(bursts[0].end - bursts[0].start, 0.2, 0.01);
    EXPECT_NEAR(bursts[1].end - bursts[1].start, 0.1, 0.01);
    EXPECT_NEAR(static_cast<double>(bursts[1].peak) / bursts[0].peak, 0.5, 0.05);
}

TEST(OpenAlAudioDeviceTest, PlaysThroughTheWaveWriter) {
    ExpectInFreshProcess(PlaysThroughTheWaveWriter);
}

// The loudest sample of `channel` between two times of the file.
int PeakBetween(const AudioClip& wav, double from, double to, int channel) {
    int peak = 0;
    const auto& d = wav.data();
    for (auto frame = static_cast<int64_t>(from * wav.frequency()); frame < to * wav.frequency() && frame < wav.samples();
         ++frame) {
        peak = std::max(peak, std::abs(static_cast<int>(d[static_cast<size_t>(frame * wav.channels() + channel)])));
    }
    return peak;
}

// A mono one-shot's pan turns it left or right in the mix, at the same loudness: left, centre, right.
void PansOneShotsLeftAndRight() {
    const fs::path out = TempPath("pan.wav");
    const OpenAlSoftConfig config(
        "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n[wave]\nfile = " + out.string() + "\n");
    const auto tone = Tone(0.15, 440.0, 0.5);
    {
        auto device = AudioDevice::Create(true);
        ASSERT_EQ(device->backendName(), "OpenAL (Wave File Writer)");
        const auto& openAl = dynamic_cast<const OpenAlAudioDevice&>(*device);
        TestWorld world;
        AudioSystem system(world.loop, *device);
        AudioSource& source = world.scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        for (float pan : {-0.6f, 0.0f, 0.6f}) {
            const double from = Mixed(openAl);
            source.PlayOneShot(*tone, 1.0f, pan);
            EXPECT_GE(MixedUntilSilent(openAl, from, [&world] { world.Step(); }, [&source] { return source.isPlaying(); }),
                      0.15 - 1e-4);
            WaitMixed(openAl, 0.1);
        }
    }
    const auto wav = AudioClip::LoadWav(out.string());
    fs::remove(out);
    ASSERT_EQ(wav->channels(), 2);
    // The bursts as the left channel hears them (each is loud enough there, the right one too).
    const auto bursts = FindBursts(*wav, 500);
    ASSERT_EQ(bursts.size(), 3u);
    std::vector<double> leftOverRight;
    for (const Burst& b : bursts) {
        leftOverRight.push_back(static_cast<double>(PeakBetween(*wav, b.start, b.end + 0.02, 0)) /
                                PeakBetween(*wav, b.start, b.end + 0.02, 1));
    }
    EXPECT_GT(leftOverRight[0], 1.5) << "panned left";
    EXPECT_NEAR(leftOverRight[1], 1.0, 0.05) << "centred";
    EXPECT_LT(leftOverRight[2], 1.0 / 1.5) << "panned right";
    EXPECT_NEAR(leftOverRight[0] * leftOverRight[2], 1.0, 0.1) << "as far left as right";
}

TEST(OpenAlAudioDeviceTest, PansOneShotsLeftAndRight) {
    ExpectInFreshProcess(PansOneShotsLeftAndRight);
}

void RunsOnOpenAlSoftNullOutput() {
    const OpenAlSoftConfig config("[general]\ndrivers = null\n");
    LogCapture log;
    std::string failure;
    auto device = OpenAlAudioDevice::Open(3, failure);
    ASSERT_NE(device, nullptr) << failure;
    EXPECT_EQ(device->backendName(), "OpenAL (No Output)");
    EXPECT_EQ(device->voiceCount(), 3);

    const auto shortTone = Tone(0.05, 440.0, 0.5);
    AudioDevice::VoiceSettings looping;
    looping.loop = true;
    AudioDevice::VoiceSettings oneShot;
    oneShot.oneShot = true;

    const double from = Mixed(*device);
    const auto loop = device->Play(*shortTone, looping);
    const auto once = device->Play(*shortTone, oneShot);
    const auto update = [&device] { device->Update(0.01); };
    EXPECT_GE(MixedUntilSilent(*device, from, update, [&] { return device->IsPlaying(once); }), 0.05 - 1e-4);
    WaitMixed(*device, 0.1);
    device->Update(0.1);
    EXPECT_TRUE(device->IsPlaying(loop));

    // A paused device holds its voices past their end, the one that was sounding and the one started
    // meanwhile; resumed, OpenAL plays them on to their end.
    const auto longTone = Tone(0.2, 330.0, 0.5);
    AudioDevice::VoiceId sounding = 0;
    for (;;) {
        const double before = Mixed(*device);
        sounding = device->Play(*longTone, oneShot);
        device->Pause(true);
        if (Mixed(*device) - before < 0.15) {
            break;  // paused well before its end
        }
        device->Pause(false);  // a stall let it run out before the pause: again
        device->Stop(sounding);
    }
    const auto held = device->Play(*shortTone, oneShot);
    WaitMixed(*device, 0.25);
    device->Update(0.25);
    device->Pause(false);
    device->Update(0.0);
    EXPECT_TRUE(device->IsPlaying(sounding));
    EXPECT_TRUE(device->IsPlaying(held));
    const double resumed = Mixed(*device);
    EXPECT_GE(MixedUntilSilent(*device, resumed, update, [&] { return device->IsPlaying(held); }),
              0.05 - 1e-4);
    EXPECT_GT(MixedUntilSilent(*device, resumed, update, [&] { return device->IsPlaying(sounding); }), 0.0);

    // Voices and buffers go with their clip, while playing too: OpenAL refuses to free a buffer in use.
    auto doomed = Tone(1.0, 220.0, 0.5);
    const auto doomedVoice = device->Play(*doomed, {});
    EXPECT_TRUE(device->IsPlaying(doomedVoice));
    doomed.reset();
    EXPECT_FALSE(device->IsPlaying(doomedVoice));
    device->Stop(loop);
    EXPECT_EQ(device->activeVoiceCount(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(OpenAlAudioDeviceTest, RunsOnOpenAlSoftNullOutput) {
    ExpectInFreshProcess(RunsOnOpenAlSoftNullOutput);
}

void FallsBackToTheNullDeviceWithOneWarning() {
    const OpenAlSoftConfig config("[general]\ndrivers = no-such-backend\n");
    LogCapture log;
    auto device = AudioDevice::Create(true);
    EXPECT_EQ(device->backendName(), "null");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no sound output"), 1u);

    const auto tone = Tone(0.5, 440.0, 0.5);
    const auto voice = device->Play(*tone, {});
    device->Update(0.49);
    EXPECT_TRUE(device->IsPlaying(voice));
    device->Update(0.01);
    EXPECT_FALSE(device->IsPlaying(voice));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(OpenAlAudioDeviceTest, FallsBackToTheNullDeviceWithOneWarning) {
    ExpectInFreshProcess(FallsBackToTheNullDeviceWithOneWarning);
}

}  // namespace
}  // namespace Engine
