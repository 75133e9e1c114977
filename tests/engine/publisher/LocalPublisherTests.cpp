// The local stand-in for the publisher's SDK: the analytics lines it appends, a file it cannot write,
// the initialisation progress over time, and the two interstitial modes.
#include "engine/publisher/LocalPublisher.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogLevel;
using Engine::Publisher::InterstitialMode;
using Engine::Publisher::LocalPublisher;

// Gives each test its own folder and a clock that moves when the test changes `now`. The
// publishers from Make read that clock through the fixture, so they must not outlive it; here they
// are locals of the test bodies and are gone before TearDown deletes the folder.
class LocalPublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name contains '/', which would turn one folder into nested ones.
        std::replace(test.begin(), test.end(), '/', '-');
        dir = fs::temp_directory_path() / ("pd-publisher-" + std::to_string(::getpid()) + "-" + test);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<LocalPublisher> Make(InterstitialMode mode = InterstitialMode::None, double seconds = 1.0) {
        LocalPublisher::Options options;
        options.dataDir = dir;
        options.initializationSeconds = seconds;
        options.interstitials = mode;
        // Captures the fixture, not the value, so later changes to `now` are seen by a publisher
        // that already exists.
        options.clock = [this] { return now; };
        return std::make_unique<LocalPublisher>(std::move(options));
    }

    // Opens the file afresh on each call, so it sees what has reached the file and not what a
    // publisher still buffers. A missing file gives an empty list.
    std::vector<std::string> Lines() const {
        std::ifstream in(dir / "analytics.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path dir;
    // Not zero, so a publisher that measured from the clock's origin instead of from Start would
    // report full progress at once.
    double now = 100.0;
};

// Compares raw text, so the key order and the absence of spaces are part of what is held fixed.
TEST_F(LocalPublisherTest, LevelReportsAreAppendedOneCompactLineEachAndReachTheFileAtOnce) {
    auto sdk = Make();
    sdk->ReportLevelStart(1);
    // Flushed per line: readable while the publisher still holds the file open.
    EXPECT_EQ(Lines(), (std::vector<std::string>{R"({"event":"level_start","level":1})"}));
    sdk->ReportLevelComplete(1, 0);
    sdk->RequestRating(0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{R"({"event":"level_start","level":1})",
                                                 R"({"event":"level_complete","level":1,"score":0})",
                                                 R"({"event":"rating","rating":0})"}));

    // A later run appends to what earlier runs wrote.
    sdk.reset();
    // The temporary publisher is destroyed at the end of this statement. It must open the existing
    // file without truncating it: three earlier lines plus one make four.
    Make()->ReportLevelStart(2);
    ASSERT_EQ(Lines().size(), 4u);
    EXPECT_EQ(Lines().back(), R"({"event":"level_start","level":2})");
}

TEST_F(LocalPublisherTest, AFileThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    LogCapture log;
    LocalPublisher::Options options;
    options.dataDir = dir / "no" / "such" / "folder";
    LocalPublisher sdk(std::move(options));
    for (int level = 1; level <= 3; ++level) {
        EXPECT_NO_THROW(sdk.ReportLevelStart(level));
        EXPECT_NO_THROW(sdk.ReportLevelComplete(level, 0));
    }
    // Six reports fail here, two for each of three levels, yet one warning is logged.
    EXPECT_EQ(log.Count(LogLevel::Warning, "analytics.jsonl"), 1u);
    EXPECT_TRUE(sdk.Analytics().Failing());
    // The publisher must not create the missing folders to get its file.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(LocalPublisherTest, InitialisationProgressRisesToOneOverTheConfiguredTime) {
    auto sdk = Make(InterstitialMode::None, 2.0);
    EXPECT_EQ(sdk->InitializationProgress(), 0.0f) << "not started";
    now += 5.0;
    EXPECT_EQ(sdk->InitializationProgress(), 0.0f) << "time before Start does not count";
    sdk->Start({});
    EXPECT_EQ(sdk->InitializationProgress(), 0.0f);
    now += 0.5;
    EXPECT_FLOAT_EQ(sdk->InitializationProgress(), 0.25f);
    now += 1.0;
    EXPECT_FLOAT_EQ(sdk->InitializationProgress(), 0.75f);
    now += 0.5;
    EXPECT_EQ(sdk->InitializationProgress(), 1.0f);
    now += 60.0;
    EXPECT_EQ(sdk->InitializationProgress(), 1.0f);

    // No time passes here; a zero duration must give one directly, since zero divided by zero
    // would be NaN.
    auto instant = Make(InterstitialMode::None, 0.0);
    instant->Start({});
    EXPECT_EQ(instant->InitializationProgress(), 1.0f);
}

TEST_F(LocalPublisherTest, ByDefaultProgressCountsRealTimeSoAPausedGameDoesNotHoldTheLoadingScreen) {
    // Engine time is global, so it is reset before use and again at the end, to keep the zero time
    // scale from reaching other tests.
    Engine::Time::Reset();
    LocalPublisher::Options options;
    options.dataDir = dir;
    options.initializationSeconds = 1.0;
    LocalPublisher sdk(std::move(options));
    sdk.Start({});
    Engine::Time::SetTimeScale(0.0f);
    // Thirty frames of 1/60 s are 0.5 s of unscaled time, half of the configured second. With
    // scaled time the progress would stay at 0.
    for (int i = 0; i < 30; ++i) {
        Engine::Time::BeginFrame(1.0 / 60.0);
    }
    EXPECT_NEAR(sdk.InitializationProgress(), 0.5f, 1e-4f);
    Engine::Time::Reset();
}

TEST_F(LocalPublisherTest, WithoutPlaceholdersNoInterstitialIsEverAvailableOrShown) {
    // Zero seconds finish the initialisation at Start, so the mode alone accounts for the refusal.
    auto sdk = Make(InterstitialMode::None, 0.0);
    sdk->Start({});
    int shown = 0;
    sdk->InterstitialShown().Subscribe([&](const std::string&) { ++shown; });
    EXPECT_FALSE(sdk->IsInterstitialAvailable("ad_interstitial_afterWin"));
    sdk->ShowInterstitial("ad_interstitial_afterWin");
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(LocalPublisherTest, PlaceholderInterstitialsComeOnceReadyAndOneAtATimeUntilDismissed) {
    auto sdk = Make(InterstitialMode::Placeholder, 1.0);
    std::vector<std::string> shown;
    sdk->InterstitialShown().Subscribe([&](const std::string& place) { shown.push_back(place); });
    EXPECT_FALSE(sdk->IsInterstitialAvailable("ad_interstitial_afterWin")) << "not started";
    sdk->Start({});
    now += 0.5;
    EXPECT_FALSE(sdk->IsInterstitialAvailable("ad_interstitial_afterWin")) << "still starting";
    now += 0.5;
    ASSERT_TRUE(sdk->IsInterstitialAvailable("ad_interstitial_afterWin"));

    sdk->ShowInterstitial("ad_interstitial_afterWin");
    EXPECT_EQ(shown, (std::vector<std::string>{"ad_interstitial_afterWin"}));
    EXPECT_TRUE(sdk->InterstitialShowing());
    EXPECT_FALSE(sdk->IsInterstitialAvailable("ad_interstitial_afterRestart"));
    // This request is dropped, not queued: after the dismissal the place has to be asked for
    // again.
    sdk->ShowInterstitial("ad_interstitial_afterRestart");
    EXPECT_EQ(shown.size(), 1u) << "one panel at a time";

    sdk->DismissInterstitial();
    EXPECT_TRUE(sdk->IsInterstitialAvailable("ad_interstitial_afterRestart"));
    sdk->ShowInterstitial("ad_interstitial_afterRestart");
    EXPECT_EQ(shown, (std::vector<std::string>{"ad_interstitial_afterWin", "ad_interstitial_afterRestart"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{R"({"event":"interstitial","place":"ad_interstitial_afterWin"})",
                                                 R"({"event":"interstitial","place":"ad_interstitial_afterRestart"})"}));
}

// Matching is exact, including case and length, and a failed parse is an empty optional, not a
// fallback mode.
TEST(InterstitialModeTest, OnlyTheTwoNamesParse) {
    EXPECT_EQ(Engine::Publisher::ParseInterstitialMode("none"), InterstitialMode::None);
    EXPECT_EQ(Engine::Publisher::ParseInterstitialMode("placeholder"), InterstitialMode::Placeholder);
    for (const char* text : {"", "None", "placeholders", "real"}) {
        EXPECT_FALSE(Engine::Publisher::ParseInterstitialMode(text).has_value()) << text;
    }
}

}  // namespace
