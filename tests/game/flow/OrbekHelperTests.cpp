// The publisher adapter over a recording SDK: which level starts and wins reach the analytics, where
// interstitials are asked for, and the one-time rate-us prompt; and the build's publisher settings (file,
// overlay, environment), what a missing required setting does, and that keys never reach a log line.
#include "game/flow/OrbekHelper.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/publisher/IPublisherSdk.h"
#include "engine/publisher/LocalPublisher.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/ConfigLoader.h"
#include "game/flow/OrbekApp.h"
#include "game/flow/OrbekConfig.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/Interfaces/IRateUs.h"

namespace {

namespace fs = std::filesystem;
using CoreMechanic::OrbekApp;
using CoreMechanic::OrbekConfig;
using CoreMechanic::OrbekHelper;
using Engine::Publisher::InterstitialMode;
using Journal = std::vector<std::string>;

// Spelled out here instead of being taken from the adapter, so a changed place name there makes
// the tests fail.
constexpr std::string_view AfterWin = "ad_interstitial_afterWin";
constexpr std::string_view AfterRestart = "ad_interstitial_afterRestart";

// Records every call as one line of a journal shared with the panels, so order can be checked.
class FakeSdk final : public Engine::Publisher::IPublisherSdk {
public:
    // Keeps a reference, so the journal has to be created before the SDK and outlive it.
    explicit FakeSdk(Journal& journal) : _journal(journal) {}
    void Start(const Engine::Publisher::StartConfig& config) override {
        started = config;
        _journal.push_back("start");
    }
    // Reports a finished start from the outset, so nothing has to wait for it in these tests.
    float InitializationProgress() const override { return 1.0f; }
    void ReportLevelStart(int level) override { _journal.push_back("level_start " + std::to_string(level)); }
    void ReportLevelComplete(int level, int score) override {
        _journal.push_back("level_complete " + std::to_string(level) + " " + std::to_string(score));
    }
    // The question is written down whatever the answer, which lets a test tell "not even asked"
    // from "asked, but none available".
    bool IsInterstitialAvailable(std::string_view place) override {
        _journal.push_back("available? " + std::string(place));
        return available;
    }
    void ShowInterstitial(std::string_view place) override { _journal.push_back("show " + std::string(place)); }
    void RequestRating(int rating) override { _journal.push_back("rating " + std::to_string(rating)); }

    bool available = true;
    std::optional<Engine::Publisher::StartConfig> started;

private:
    Journal& _journal;
};

// The prompt as the real one behaves: closing raises Rated, then Hide, and Hide raises Closed.
struct FakeRateUs final : GameUI::Interfaces::IRateUs {
    explicit FakeRateUs(Journal& journal) : journal(journal) {}
    Engine::Event<>& Closed() override { return closed; }
    Engine::Event<>& Rated() override { return rated; }
    // Has no guard against a second call: each one adds an entry and raises closed again, so
    // hiding twice is visible in the journal.
    void Hide() override {
        journal.push_back("rateUs.hide");
        closed.Invoke();
    }
    // Subscribers of rated run to their end before the panel hides itself. An adapter that hides
    // the panel from its handler therefore leaves two hide entries, one on each side of its rating
    // call.
    void PressClose() {
        rated.Invoke();
        Hide();
    }
    Journal& journal;
    Engine::Event<> closed, rated;
};

// Serves the rate-us panel alone. The other getters throw, so an adapter that reaches for another
// panel fails the test instead of passing unnoticed.
struct FakeUI final : GameUI::IUIFactory {
    explicit FakeUI(Journal& journal) : journal(journal), rateUs(journal) {}
    void SpawnRoot() override {}
    GameUI::Interfaces::ILevelUI& GetLevelUI() override { throw std::logic_error("not used"); }
    GameUI::Interfaces::IProgressBar& GetProgressBar() override { throw std::logic_error("not used"); }
    GameUI::Interfaces::INextButton& GetNextButton() override { throw std::logic_error("not used"); }
    GameUI::Interfaces::ISettingsUI& GetSettings() override { throw std::logic_error("not used"); }
    GameUI::Interfaces::IRateUs& GetRateUs() override {
        // Written before the possible throw, so a failed attempt counts as a request as well.
        journal.push_back("rateUs.show");
        if (failRateUs) {
            throw std::runtime_error("no rate-us template");
        }
        return rateUs;
    }
    Journal& journal;
    FakeRateUs rateUs;
    bool failRateUs = false;
};

// The level loop's side of the adapter: its four events, raised in the loop's order, and the level counter
// the provider keeps in the store (a win is counted before LevelCompleted).
class OrbekHelperTest : public ::testing::Test {
protected:
    // Builds the adapter on the store as it stands, so tests set the level and the prompt key
    // first. Reset the old helper before calling this again: make_unique builds the new one before
    // the old one goes, and for that time both would exist on the same events.
    void Make() {
        helper = std::make_unique<OrbekHelper>(
            OrbekHelper::LevelEvents{levelStarted, levelCompleted, adPlaceReached, levelRestarted}, ui, prefs, sdk);
    }
    void SetLevel(int level) { prefs.SetInt("PaintingsCollected", level); }
    // An absent counter reads as 1, so an empty store means the first level.
    int Level() const { return prefs.GetInt("PaintingsCollected", 1); }

    void StartLevel() { levelStarted.Invoke(); }
    // A restart raises levelStarted as well, with the counter unchanged, which is why the adapter
    // has to tell a repeated start from a new level.
    void Restart() {
        levelRestarted.Invoke();
        levelStarted.Invoke();
    }
    // Next button pressed: the win is recorded, LevelCompleted, the completion sequence, the ad place, and
    // the next level starts.
    void Win() {
        // Raised before levelCompleted, so the store is already one ahead when the win is
        // reported. Winning level 3 puts 4 in the store while the report has to say 3, so the
        // adapter must remember the level it saw start.
        SetLevel(Level() + 1);
        levelCompleted.Invoke();
        adPlaceReached.Invoke();
        levelStarted.Invoke();
    }
    size_t CountOf(const std::string& entry) const {
        return static_cast<size_t>(std::count(journal.begin(), journal.end(), entry));
    }
    size_t CountStartingWith(const std::string& prefix) const {
        return static_cast<size_t>(
            std::count_if(journal.begin(), journal.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
    }

    // Declaration order matters from here on: the journal comes before the SDK and the UI that
    // refer to it, and the backend before the prefs built on it.
    Engine::Event<> levelStarted, levelCompleted, adPlaceReached, levelRestarted;
    Journal journal;
    FakeSdk sdk{journal};
    FakeUI ui{journal};
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    // Declared last and so destroyed first, while the events, panels and store it was given still
    // exist.
    std::unique_ptr<OrbekHelper> helper;
};

TEST_F(OrbekHelperTest, ALevelRestartedTwiceThenWonIsReportedOnceStartedAndOnceCompletedWithoutAdverts) {
    Make();
    // No level has started yet, and -1 cannot be mistaken for a level number.
    EXPECT_EQ(helper->CurrentLevel(), -1);
    StartLevel();
    Restart();
    Restart();
    // The steps of Win are done by hand here to look at the journal before the next level starts.
    // The counter is already 2, yet the completion below has to name level 1.
    SetLevel(2);
    levelCompleted.Invoke();
    adPlaceReached.Invoke();
    EXPECT_EQ(journal, (Journal{"level_start 1", "level_complete 1 0"}))
        << "restarts are not reported, the win reports the level that was started, and below level 5 the SDK is "
           "not even asked";
    levelStarted.Invoke();
    EXPECT_EQ(journal.back(), "level_start 2");

    // A new run (a new game scene) reports its first level start again.
    helper.reset();
    // The memory of the reported level lives in the adapter and not in the store, so a fresh one
    // reports level 2 although the previous one already did.
    journal.clear();
    Make();
    StartLevel();
    EXPECT_EQ(journal, (Journal{"level_start 2"}));
}

// The limit applies to the counter at the moment of the event. A win from level 4 has already
// raised it to 5 when the ad place is reached, so it asks; a restart of level 4 still reads 4 and
// does not. That is why wins ask one row earlier than restarts.
TEST_F(OrbekHelperTest, InterstitialsAreAskedForOnlyFromTheFifthLevelOnAtTheirOwnPlaces) {
    struct Case {
        int level;
        bool restart;  // else a win from `level`
        bool available;
        Journal ads;   // what the adapter asks and shows
    };
    const std::string win(AfterWin), restart(AfterRestart);
    const std::vector<Case> cases = {
        {3, false, true, {}},                                            // the win makes it 4: no adverts yet
        {4, false, true, {"available? " + win, "show " + win}},          // the fourth win makes it 5
        {4, false, false, {"available? " + win}},                        // the SDK has none: nothing shown
        {7, false, true, {"available? " + win, "show " + win}},
        {1, true, true, {}},
        {4, true, true, {}},
        {5, true, true, {"available? " + restart, "show " + restart}},
        {5, true, false, {"available? " + restart}},
        {9, true, true, {"available? " + restart, "show " + restart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.restart ? " restart" : " win") +
                     (c.available ? "" : ", none available"));
        prefs.DeleteAll();
        // Marks the prompt as shown, since the cases that pass through the start of level 4 would
        // otherwise bring it up. It has to come after DeleteAll, which would wipe it.
        prefs.SetInt("RateUsShown", 1);
        SetLevel(c.level);
        sdk.available = c.available;
        Make();
        StartLevel();
        // Drops what the first start wrote, leaving just the entries of the restart or win under
        // test.
        journal.clear();
        c.restart ? Restart() : Win();
        // Keeps the advert entries in their order and leaves out level reports, so a show before
        // its question, or a show without one, fails the comparison.
        Journal ads;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(ads),
                     [](const std::string& e) { return e.starts_with("available?") || e.starts_with("show"); });
        EXPECT_EQ(ads, c.ads);
        // The adapter has to be gone before the next case makes its own; two on the same events
        // would each ask for adverts.
        helper.reset();
    }
}

// Starts from an empty store at level 1, so two wins lead to level 3, where nothing may be asked
// or stored yet, and the third win starts level 4.
TEST_F(OrbekHelperTest, TheRatePromptComesOnceAtTheStartOfLevelFourAfterTheStartReport) {
    Make();
    EXPECT_TRUE(helper->RateUsArmed());
    StartLevel();
    Win();
    Win();
    EXPECT_EQ(CountOf("rateUs.show"), 0u);
    EXPECT_FALSE(prefs.HasKey("RateUsShown"));
    Win();  // level 4 starts
    EXPECT_EQ(CountOf("rateUs.show"), 1u);
    const auto reported = std::find(journal.begin(), journal.end(), "level_start 4");
    const auto shown = std::find(journal.begin(), journal.end(), "rateUs.show");
    // If the report were absent, its iterator would be the journal's end, which is less than no
    // entry, so this also proves that the report exists.
    EXPECT_LT(reported, shown) << "the level start is reported first";
    EXPECT_EQ(prefs.GetInt("RateUsShown"), 1) << "stored as soon as it is shown, before any answer";
    EXPECT_FALSE(helper->RateUsArmed());

    // A restart of level 4 while (or after) the prompt shows does not show it again.
    Restart();
    // Moves on to level 5 with the prompt still unanswered: neither the restart nor the next level
    // may bring it back.
    Win();
    EXPECT_EQ(CountOf("rateUs.show"), 1u);
    EXPECT_EQ(CountStartingWith("rating"), 0u) << "no answer yet";

    // After a restart of the application with "RateUsShown" stored, never again.
    helper.reset();
    // Set back to 4 on purpose, so that the level is right for the prompt and the stored key alone
    // holds it back.
    SetLevel(4);
    Make();
    EXPECT_FALSE(helper->RateUsArmed());
    StartLevel();
    EXPECT_EQ(CountOf("rateUs.show"), 1u);
}

// Both ways out of the prompt go through rated, and both have to end in a single request with
// rating 0, as the panel passes no number of stars along.
TEST_F(OrbekHelperTest, ClosingThePromptWithoutRatingStillHandsOverWithRatingZeroOnce) {
    SetLevel(4);
    Make();
    StartLevel();
    ASSERT_EQ(CountOf("rateUs.show"), 1u);
    // Removes the level report and the showing of the panel, so the journal below holds the
    // closing alone.
    journal.clear();
    ui.rateUs.PressClose();
    // The first hide and the rating come from the adapter's handler for rated, the second hide
    // from PressClose itself. By then the adapter must have let go of the panel, or the second
    // closing could lead to another hand-over.
    EXPECT_EQ(journal, (Journal{"rateUs.hide", "rating 0", "rateUs.hide"}))
        << "the adapter hides the panel and hands over; the panel's own close hides it again";
    EXPECT_EQ(ui.rateUs.rated.Count(), 0u) << "nothing of the adapter stays on a closed panel";
    EXPECT_EQ(ui.rateUs.closed.Count(), 0u);

    // Rating through the rate button: the same hand-over.
    prefs.DeleteAll();
    helper.reset();
    SetLevel(4);
    Make();
    StartLevel();
    journal.clear();
    // Raises rated without the panel hiding itself afterwards, so the one hide entry is the
    // adapter's own.
    ui.rateUs.rated.Invoke();
    EXPECT_EQ(journal, (Journal{"rateUs.hide", "rating 0"}));
}

// The prompt belongs to level 4 exactly, not to level 4 and later. The three rounds begin at level
// 6 and leave the counter at 9, with plain starts, restarts and wins on the way, and the key must
// stay unwritten throughout.
TEST_F(OrbekHelperTest, APlayerAlreadyPastLevelFourWithoutTheKeyIsNeverAsked) {
    SetLevel(6);
    Make();
    for (int i = 0; i < 3; ++i) {
        StartLevel();
        Restart();
        Win();
    }
    EXPECT_EQ(CountOf("rateUs.show"), 0u);
    EXPECT_FALSE(prefs.HasKey("RateUsShown"));
}

// The exception passes out through the event to whoever started the level, and the key has to be
// stored already. Were it stored after the panel appeared, a panel that cannot be built would
// throw again at a later start of level 4.
TEST_F(OrbekHelperTest, APromptThatFailsToAppearIsStillRecordedAsShown) {
    ui.failRateUs = true;
    SetLevel(4);
    Make();
    EXPECT_THROW(StartLevel(), std::runtime_error);
    EXPECT_EQ(prefs.GetInt("RateUsShown"), 1);
}

// Level 4 is chosen so that the prompt is still open when the adapter goes: it then has to give up
// its subscription on the panel as well as those on the four level events.
TEST_F(OrbekHelperTest, AGoneAdapterLeavesNothingSubscribed) {
    SetLevel(4);
    Make();
    StartLevel();
    helper.reset();
    // Counts cannot be negative, so a sum of 0 means that each of the four events has no
    // subscriber left.
    EXPECT_EQ(levelStarted.Count() + levelCompleted.Count() + adPlaceReached.Count() + levelRestarted.Count(), 0u);
    EXPECT_EQ(ui.rateUs.rated.Count(), 0u);
}

// Settings: a temp folder with the publisher file and an environment that the test controls.
class OrbekConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Process id and test name together keep test runs that go on at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("pd-orbek-" + std::to_string(::getpid()) + "-" + test);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned. Writing the same name again replaces the old content.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    OrbekConfig::Environment Env() {
        // Looks in env at each call, so changes made after Env() still count. A name that is not
        // in the map gives nullopt, which is different from a variable set to an empty string.
        return [this](std::string_view name) -> std::optional<std::string> {
            const auto it = env.find(std::string(name));
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    }
    // Points at the file in the game's assets, not at a copy, so editing that file can make the
    // tests that load it fail.
    static fs::path Shipped() { return fs::path(PD_ASSETS_DIR) / "configs" / "PublisherConfig.json"; }

    fs::path dir;
    std::map<std::string, std::string> env;
};

TEST_F(OrbekConfigTest, TheShippedFileHoldsNoKeySoTheGameRunsWithAnalyticsOnlyAndSaysWhichSettingIsMissing) {
    // Asks for adverts, so that the None checked below is due to the absent key and not to nobody
    // having asked for them.
    env["PD_PUBLISHER_INTERSTITIALS"] = "placeholder";
    const OrbekConfig config = OrbekConfig::Load(Shipped(), {}, Env());
    EXPECT_EQ(config.MissingSettings(), (std::vector<std::string>{"androidAppKey"}));
    EXPECT_TRUE(config.AnalyticsOnly());
    EXPECT_EQ(config.Interstitials(), InterstitialMode::None) << "no adverts without the key";
    // The message has to name the field, the environment variable that can supply it and the file,
    // so that whoever builds the game knows both places to put the key.
    const std::string message = config.MissingSettingsMessage();
    EXPECT_NE(message.find("\"androidAppKey\""), std::string::npos) << message;
    EXPECT_NE(message.find("PD_PUBLISHER_ANDROID_APP_KEY"), std::string::npos) << message;
    EXPECT_NE(message.find("PublisherConfig.json"), std::string::npos) << message;

    // The app starts the SDK all the same (the loading screen waits for its progress), with one warning.
    Journal journal;
    FakeSdk sdk(journal);
    Engine::LogCapture log;
    OrbekApp app(sdk, config);
    app.Start();
    // The second Start must do nothing: one journal entry and one warning cover both calls.
    app.Start();
    EXPECT_EQ(journal, (Journal{"start"}));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "androidAppKey"), 1u);
}

TEST_F(OrbekConfigTest, TheEnvironmentOverridesTheOverlayWhichOverridesTheFile) {
    const fs::path file = Write("PublisherConfig.json", R"({"androidAppName":"A","androidAppKey":"file-key",
        "notifications":false,"interstitials":"none","initializationSeconds":2})");
    // Overrides field by field, not as a whole: the key comes from here, while the name and
    // notifications still come from the file.
    const fs::path overlay = Write("overlay.json", R"({"androidAppKey":"overlay-key","purchases":true})");
    OrbekConfig config = OrbekConfig::Load(file, overlay, Env());
    EXPECT_EQ(config.Android().appName, "A");
    EXPECT_EQ(config.Android().appKey, "overlay-key");
    EXPECT_TRUE(config.Purchases());
    EXPECT_FALSE(config.Notifications());
    EXPECT_DOUBLE_EQ(config.InitializationSeconds(), 2.0);

    // Values arrive as text and have to be converted: "1" becomes true and "0.5" a number. Each of
    // these contradicts the file or fills the place of its value, so a source read in the wrong
    // order shows up.
    env = {{"PD_PUBLISHER_ANDROID_APP_KEY", "env-key"},
           {"PD_PUBLISHER_INTERSTITIALS", "placeholder"},
           {"PD_PUBLISHER_NOTIFICATIONS", "1"},
           {"PD_PUBLISHER_INITIALIZATION_SECONDS", "0.5"}};
    // An overlay path that does not exist is accepted, unlike an absent main file, which is an
    // error.
    config = OrbekConfig::Load(file, dir / "absent.json", Env());
    EXPECT_TRUE(config.MissingSettings().empty());
    EXPECT_EQ(config.Interstitials(), InterstitialMode::Placeholder);
    EXPECT_TRUE(config.Notifications());
    EXPECT_DOUBLE_EQ(config.InitializationSeconds(), 0.5);

    // The start takes the Android key; every other field keeps its default.
    const Engine::Publisher::StartConfig start = config.StartConfig();
    EXPECT_EQ(start.appKey, "env-key");
    EXPECT_EQ(start.interstitialAdUnitId, "");
    EXPECT_EQ(start.bannerAdUnitId, "");
    EXPECT_EQ(start.rewardedAdUnitId, "");
    EXPECT_EQ(start.languageOverride, "English");
    EXPECT_EQ(start.analyticsSegmentOverride, -1);
    EXPECT_FALSE(start.disableAutoBanner);
    EXPECT_FALSE(start.customNotificationRequest);
}

TEST_F(OrbekConfigTest, AWrongValueIsABadConfigurationNamingFileAndFieldButNeverTheValue) {
    struct Case {
        std::string text;
        std::string field;
    };
    // Four values of a wrong type or range, each with its field, then two texts that are not valid
    // JSON. For those the field is empty and just the file name is required. The last has a raw
    // line break inside a string, which JSON forbids, so parsing stops in the middle of the key.
    const std::vector<Case> cases = {
        {R"({"androidAppSecret": 123456789})", "androidAppSecret"},
        {R"({"interstitials": "sometimes"})", "interstitials"},
        {R"({"notifications": "yes"})", "notifications"},
        {R"({"initializationSeconds": -1})", "initializationSeconds"},
        {R"({"androidAppKey": "s3cr3t-value", )", ""},  // malformed
        {"{\"androidAppKey\": \"s3cr3t-value\n\"}", ""},    // the parser's last read would be the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = Write("PublisherConfig.json", c.text);
        try {
            OrbekConfig::Load(file, {}, Env());
            // Reached when Load accepts the bad text. An exception of another type is not caught
            // below and fails the test too.
            ADD_FAILURE() << "loaded";
        } catch (const Configs::ConfigError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file.string()), std::string::npos) << what;
            if (!c.field.empty()) {
                EXPECT_NE(what.find("\"" + c.field + "\""), std::string::npos) << what;
            }
            // Both values are looked for in every case, so the message may quote neither a value
            // of the wrong type nor the text around a syntax error.
            EXPECT_EQ(what.find("123456789"), std::string::npos) << what;
            EXPECT_EQ(what.find("s3cr3t"), std::string::npos) << what;
        }
    }
    // A wrong value from the environment is refused in the same way as one from the file.
    env["PD_PUBLISHER_INTERSTITIALS"] = "lots";
    EXPECT_THROW(OrbekConfig::Load(Shipped(), {}, Env()), Configs::ConfigError);
    EXPECT_THROW(OrbekConfig::Load(dir / "absent.json", {}, Env()), Configs::ConfigError);
}

TEST_F(OrbekConfigTest, KeysAndSecretsReachNoLogLineAndNoAnalyticsLine) {
    // Each key is a string that turns up nowhere else in the test, so finding one in the output
    // can only mean a leak. Zero seconds of initialization let the progress check below pass
    // without waiting.
    env = {{"PD_PUBLISHER_ANDROID_APP_KEY", "key-4f2a9"},
           {"PD_PUBLISHER_ANDROID_APP_SECRET", "secret-77b1"},
           {"PD_PUBLISHER_PROMOTION_KEY", "promo-19c3"},
           {"PD_PUBLISHER_INTERSTITIALS", "placeholder"},
           {"PD_PUBLISHER_INITIALIZATION_SECONDS", "0"}};
    const Engine::LogLevel before = Engine::Log::MinimumLevel();
    // Lets the lowest-level lines through as well, so a key written in a debug line would be
    // caught. The former level is put back afterwards, because the setting is shared with the
    // other tests.
    Engine::Log::SetMinimumLevel(Engine::LogLevel::Debug);
    Engine::LogCapture log;
    {
        // An unknown field does not stop the load; its name ends up in the log, which is checked
        // further down.
        const OrbekConfig config = OrbekConfig::Load(Write("PublisherConfig.json", R"({"unknownField": 1})"), {}, Env());
        auto sdk = OrbekApp::MakeLocalSdk(config, dir);
        OrbekApp app(*sdk, config);
        app.Start();
        EXPECT_EQ(app.InitializationProgress(), 1.0f);
        // A whole little run through the adapter, on the local stand-in.
        Engine::Event<> started, completed, adPlace, restarted;
        Journal journal;
        FakeUI ui(journal);
        Engine::MemoryPrefsBackend backend;
        Engine::PlayerPrefs prefs(backend);
        // Level 4 is the one start that brings up the prompt, and the win from it raises the
        // counter to 5, where adverts begin. One level thus passes through the start report,
        // rating, completion and interstitial.
        prefs.SetInt("PaintingsCollected", 4);
        OrbekHelper helper({started, completed, adPlace, restarted}, ui, prefs, *sdk);
        started.Invoke();
        ui.rateUs.PressClose();
        prefs.SetInt("PaintingsCollected", 5);
        completed.Invoke();
        adPlace.Invoke();
        EXPECT_TRUE(sdk->InterstitialShowing());
    }
    Engine::Log::SetMinimumLevel(before);
    // Without this, an empty capture would pass the search for keys below.
    EXPECT_GT(log.Lines().size(), 0u);
    EXPECT_TRUE(log.Contains("unknownField"));
    // Read after the block has ended, when the SDK, app and adapter are gone, so that whatever
    // they write on their way out is covered too.
    std::ifstream in(dir / "analytics.jsonl");
    const std::string analytics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the whole file, so an extra line or field fails as well. The completion names level
    // 4, the one that was started, although the store already held 5.
    EXPECT_EQ(analytics, "{\"event\":\"level_start\",\"level\":4}\n"
                         "{\"event\":\"rating\",\"rating\":0}\n"
                         "{\"event\":\"level_complete\",\"level\":4,\"score\":0}\n"
                         "{\"event\":\"interstitial\",\"place\":\"ad_interstitial_afterWin\"}\n");
    for (const char* secret : {"key-4f2a9", "secret-77b1", "promo-19c3"}) {
        EXPECT_FALSE(log.Contains(secret)) << secret;
        EXPECT_EQ(analytics.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
