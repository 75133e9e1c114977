/*
 * Runs a screenshot maker inside a test world and checks when it captures, at what size, under
 * which file name, and what it leaves behind. A key press or StartSeries begins a series, world
 * steps drive it, and an injected writer records the engine's state at each capture instead of
 * saving a picture. The end of a series arrives through an event that fills a second list. Screen,
 * time, input and platform are static, so the fixture sets them before and resets them after each
 * test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Screen.h"
#include "support/TestWorld.h"
#include "tools/screenshots/ScreenShotMaker.h"

namespace fs = std::filesystem;
using namespace Corvane::ScreenshotMaker;
using Engine::KeyCode;
using Engine::Rect;
using Engine::RuntimePlatform;

namespace {

// The engine's state at the moment the writer is called. It has to be copied there, because the
// series puts screen and time back before a test can look.
struct Shot {
    int64_t frame;
    std::string file;
    glm::ivec2 picture;
    glm::vec2 screen;
    Rect safeArea;
    int captureFramerate;
    double time;
};

// An empty platform list means the entry is taken on every platform.
ScreenShotSize Entry(std::string name, float width, float height,
                     std::vector<RuntimePlatform> platforms = {}) {
    ScreenShotSize e;
    e.Name = std::move(name);
    e.Size = {width, height};
    e.EnabledPlatforms = std::move(platforms);
    return e;
}

// The file name's entry part: everything before the first '_'.
std::string EntryName(const std::string& file) {
    // The folder goes first because the test folder's own name contains underscores. Entry names
    // used with this helper must have none: "Phone_1080x1920_..." gives "Phone".
    const std::string name = fs::path(file).filename().string();
    return name.substr(0, name.find('_'));
}

// A maker that records its captures through its writer instead of reading pixels.
class ScreenShotMakerTest : public ::testing::Test {
protected:
    // Declared before input and pipeline, which use its loop. Members are destroyed in reverse, so
    // the pipeline goes before the world that holds the maker; TearDown therefore destroys the
    // maker itself.
    TestWorld world;
    Engine::InputSystem input{world.loop};
    Engine::RenderPipeline pipeline{world.loop};
    Engine::LogCapture log;
    // Owned by the world's scene; null once DestroyMaker has run.
    ScreenShotMaker* maker = nullptr;
    std::vector<Shot> shots;
    // One pair for each ended series: the number of pictures written and whether it failed.
    std::vector<std::pair<int, bool>> finished;
    std::function<void(const std::string&)> failWrite;  // throws to make a write fail
    fs::path dir;
    // Differs from every entry size in these tests, so a screen that was not put back is noticed.
    glm::ivec2 platformScreen{320, 480};
    glm::ivec2 savedScreen = Engine::Camera::ScreenSize();  // the other tests' screen, put back after

    void SetUp() override {
        Engine::Application::SetPlatform(RuntimePlatform::Headless);
        Engine::Input::Reset();
        Engine::Camera::SetScreenSize(platformScreen.x, platformScreen.y);
        dir = fs::temp_directory_path() /
              ("pd_shots_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Only removed, not created, so that tests can tell whether the maker made the folder.
        fs::remove_all(dir);
        maker = &MakeMaker();
    }

    void TearDown() override {
        DestroyMaker();  // before the pipeline it points at goes
        Engine::Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        Engine::Input::Reset();
        Engine::Time::SetCaptureFramerate(0);
        Engine::Camera::OverrideScreenSize(std::nullopt);
        Engine::Camera::SetScreenSize(savedScreen.x, savedScreen.y);
        Engine::Screen::ResetSafeArea();
        fs::remove_all(dir);
    }

    ScreenShotMaker& MakeMaker() {
        auto& m = world.scene.CreateGameObject("maker").AddComponent<ScreenShotMaker>(&pipeline);
        m.SetScreenShotPath(dir.string());
        // failWrite comes before the recording, so a write that throws leaves no shot and shots
        // holds only the successful ones. Both lambdas capture the fixture, which must outlive the
        // maker.
        m.SetWriter([this](Engine::RenderTexture& picture, const std::string& file) {
            if (failWrite) {
                failWrite(file);
            }
            shots.push_back({Engine::Time::frameCount(),
                             file,
                             {picture.width(), picture.height()},
                             Engine::Screen::size(),
                             Engine::Screen::safeArea(),
                             Engine::Time::captureFramerate(),
                             Engine::Time::time()});
        });
        m.SeriesFinished += [this](int written, bool failed) { finished.emplace_back(written, failed); };
        return m;
    }

    // Destroy alone leaves the object until the scene flushes, so the flush makes it go at once,
    // without a world step. The null check lets TearDown call this again after a test has already
    // done so.
    void DestroyMaker() {
        if (maker != nullptr) {
            world.scene.Destroy(maker->gameObject());
            world.scene.FlushDestroyed();
            maker = nullptr;
        }
    }

    // Waits for the first entry in finished, so a test that runs several series must clear that
    // list before each one. The frame limit turns a series that never ends into a failure instead
    // of a hang.
    void RunUntilFinished(int maxFrames = 400) {
        for (int i = 0; i < maxFrames && finished.empty(); ++i) {
            world.Step();
        }
        ASSERT_FALSE(finished.empty()) << "the series did not end within " << maxFrames << " frames";
    }

    // What a series leaves behind: the platform's screen, its safe area, the screen as output, normal time.
    void ExpectRestored() {
        EXPECT_EQ(Engine::Time::captureFramerate(), 0);
        EXPECT_FALSE(Engine::Camera::IsScreenSizeOverridden());
        EXPECT_EQ(Engine::Screen::size(), glm::vec2(platformScreen));
        EXPECT_EQ(Engine::Screen::safeArea(), Rect(0, 0, platformScreen.x, platformScreen.y));
        EXPECT_EQ(pipeline.outputTarget(), nullptr);
    }
};

TEST_F(ScreenShotMakerTest, EachEntryWaitsItsFramesAtItsOwnSizeWithTimeFrozen) {
    struct Case {
        int frames;
    };
    // With 30 frames the captures come 30 and 61 frames after the key; with 0 the first comes in
    // the key's own frame and the second in the next.
    for (Case c : {Case{30}, Case{0}, Case{2}}) {
        SCOPED_TRACE("frames " + std::to_string(c.frames));
        shots.clear();
        finished.clear();
        maker->frames = c.frames;
        ScreenShotSize notch = Entry("Notch", 120, 160);
        notch.UseSafeArea = true;
        // The coefficients are fractions of the entry's size: on 120x160 they give x 0, y 0.25 *
        // 160 = 40, width 120 and height 0.5 * 160 = 80.
        notch.SafeAreaKoefficient = Rect(0.0f, 0.25f, 1.0f, 0.5f);
        maker->ScreenShotSizes = {Entry("Wide", 300, 200), notch};

        Engine::Input::PostKey(KeyCode::F1, true);
        world.Step();
        Engine::Input::PostKey(KeyCode::F1, false);
        // Read after the step that handled the key, so start is the number of that frame. The
        // release posted above is only handled in the next step.
        const int64_t start = Engine::Time::frameCount();
        const double startTime = Engine::Time::time();
        // Holds for 0 frames too: the first picture is already taken by then, but the second entry
        // is still waiting.
        ASSERT_TRUE(maker->IsSeriesRunning());
        RunUntilFinished();

        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(shots[0].frame - start, c.frames) << "the first capture, counted from the frame of the key";
        EXPECT_EQ(shots[1].frame - shots[0].frame, c.frames + 1) << "frames + 1 per entry";
        EXPECT_EQ(finished.front(), std::make_pair(2, false));
        EXPECT_EQ(shots[0].picture, glm::ivec2(300, 200));
        EXPECT_EQ(shots[0].screen, glm::vec2(300, 200));
        EXPECT_EQ(shots[0].safeArea, Rect(0, 0, 300, 200));
        EXPECT_EQ(shots[1].picture, glm::ivec2(120, 160));
        EXPECT_EQ(shots[1].screen, glm::vec2(120, 160));
        EXPECT_EQ(shots[1].safeArea, Rect(0, 40, 120, 80));
        for (const Shot& s : shots) {
            EXPECT_EQ(s.captureFramerate, INT_MAX);
            // A bound and not equality, since the clock may still creep by tiny steps at this
            // capture rate.
            EXPECT_LT(s.time - startTime, 1e-6) << "game time stands still meanwhile";
        }
        ExpectRestored();
    }
}

TEST_F(ScreenShotMakerTest, KeysAndKeyCombinationsStartOneSeriesAtATime) {
    struct Case {
        const char* what;
        std::function<void(ScreenShotMaker&)> configure;
        std::vector<std::vector<KeyCode>> presses;  // keys going down, frame by frame (and held after)
        bool started;
    };
    // Both single keys are switched off, so that only the pair can start a series.
    const auto combination = [](ScreenShotMaker& m) {
        m.ScreenShotKey = KeyCode::None;
        m.CurResScreenShotKey = KeyCode::None;
        m.ScreenShotKeys = {KeyCode::LeftControl, KeyCode::S};
    };
    const auto anyKey = [](ScreenShotMaker& m) {
        m.ScreenShotKey = KeyCode::None;
        m.ScreenShotAnyKey = true;
    };
    const Case cases[] = {
        {"the key", [](ScreenShotMaker&) {}, {{KeyCode::F1}}, true},
        {"another key", [](ScreenShotMaker&) {}, {{KeyCode::F2}}, false},
        {"first held, then second", combination, {{KeyCode::LeftControl}, {KeyCode::S}}, true},
        {"second held, then first", combination, {{KeyCode::S}, {KeyCode::LeftControl}}, true},
        {"both at once", combination, {{KeyCode::LeftControl, KeyCode::S}}, true},
        {"first alone", combination, {{KeyCode::LeftControl}}, false},
        {"second alone", combination, {{KeyCode::S}}, false},
        {"three keys listed",
         [](ScreenShotMaker& m) {
             // Only two of the three listed keys go down, which must not count as the combination.
             m.ScreenShotKey = KeyCode::None;
             m.ScreenShotKeys = {KeyCode::LeftControl, KeyCode::S, KeyCode::A};
         },
         {{KeyCode::LeftControl, KeyCode::S}},
         false},
        {"any key", anyKey, {{KeyCode::Q}}, true},
        {"any key off", [](ScreenShotMaker& m) { m.ScreenShotKey = KeyCode::None; }, {{KeyCode::Q}}, false},
        // With the defaults the key also starts the (empty) current-resolution capture: no second series.
        {"the key, any key on too",
         [](ScreenShotMaker& m) { m.ScreenShotAnyKey = true; },
         {{KeyCode::F1}},
         true},
    };
    for (const Case& c : cases) {
        // A new maker brings back the default keys that the last case's configure changed, and the
        // reset lets go of keys that case left held.
        DestroyMaker();
        Engine::Input::Reset();
        shots.clear();
        finished.clear();
        maker = &MakeMaker();
        // Long enough for the second press to fall inside the series. If it starts in frame k, the
        // release is handled in k + 1, the new press in k + 2 and the capture comes in k + 3.
        maker->frames = 3;
        maker->ScreenShotSizes = {Entry("A", 10, 10)};
        c.configure(*maker);
        for (const auto& frame : c.presses) {
            for (KeyCode key : frame) {
                Engine::Input::PostKey(key, true);
            }
            world.Step();
        }
        EXPECT_EQ(maker->IsSeriesRunning(), c.started) << c.what;
        if (c.started) {
            // Pressing the same keys again while it runs starts no second series.
            for (const auto& frame : c.presses) {
                for (KeyCode key : frame) {
                    Engine::Input::PostKey(key, false);
                }
            }
            // The release needs a frame of its own; a key still held would not count as pressed
            // again.
            world.Step();
            for (const auto& frame : c.presses) {
                for (KeyCode key : frame) {
                    Engine::Input::PostKey(key, true);
                }
            }
            world.Step();
            EXPECT_TRUE(maker->IsSeriesRunning()) << c.what;
            EXPECT_GE(log.Count(Engine::LogLevel::Info, "already running"), 1u) << c.what;
        }
        // Leaves room for the first series to end and for a wrongly started second one to show up
        // as an extra shot.
        world.Step(10);
        EXPECT_EQ(shots.size(), c.started ? 1u : 0u) << c.what;
        // Otherwise an "already running" message from this case would satisfy the next one.
        log.Clear();
    }
}

TEST_F(ScreenShotMakerTest, OnlyEntriesForTheRunningPlatformAreTaken) {
    struct Case {
        bool allPlatforms;
        std::set<std::string> taken;
    };
    for (const Case& c : {Case{false, {"All", "Headless"}}, Case{true, {"Linux", "All", "Headless"}}}) {
        shots.clear();
        finished.clear();
        maker->frames = 0;
        maker->MakeScreenshotsForAllPlatforms = c.allPlatforms;
        ScreenShotSize off = Entry("Off", 10, 10);
        off.Enable = false;
        // The fixture runs as Headless. One match in the list is enough, as the third entry shows,
        // and a disabled entry stays out even when all platforms are asked for.
        maker->ScreenShotSizes = {
            Entry("Linux", 10, 10, {RuntimePlatform::LinuxPlayer}), Entry("All", 10, 10),
            Entry("Headless", 10, 10, {RuntimePlatform::WebGLPlayer, RuntimePlatform::Headless}), off};
        maker->StartSeries();
        RunUntilFinished();
        std::set<std::string> taken;
        for (const Shot& s : shots) {
            taken.insert(EntryName(s.file));
        }
        EXPECT_EQ(taken, c.taken) << "all platforms " << c.allPlatforms;
    }
}

TEST_F(ScreenShotMakerTest, FileNameHoldsFolderNameSizeAndTime) {
    maker->frames = 0;
    // Sizes are floats and the name keeps the fraction, so 12.5 by 7 must read "12.5x7".
    maker->ScreenShotSizes = {Entry("Phone", 1080, 1920), Entry("Odd", 12.5f, 7)};
    maker->StartSeries();
    RunUntilFinished();
    ASSERT_EQ(shots.size(), 2u);
    const std::string folder = dir.string();
    EXPECT_TRUE(std::regex_match(shots[0].file, std::regex(folder + "/Phone_1080x1920_[0-9]{14}\\.png")))
        << shots[0].file;
    EXPECT_TRUE(std::regex_match(shots[1].file, std::regex(folder + "/Odd_12\\.5x7_[0-9]{14}\\.png")))
        << shots[1].file;
    EXPECT_TRUE(fs::is_directory(dir)) << "the series makes the folder";
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, shots[0].file), 1u) << "the path is logged";

    // tm counts years from 1900 and months from 0, so 2 is March. Month, day, minute and second
    // have one digit here, which shows that each is padded to two.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    EXPECT_EQ(ScreenShotMaker::TimeTag(local), "20240307140509");

    struct Size {
        float value;
        const char* text;
    };
    // The text has no trailing zeros, no exponent and no float noise: 1e6 is not "1e+06" and 0.1f
    // is not "0.100000001".
    for (Size s : {Size{1080.0f, "1080"}, Size{1242.5f, "1242.5"}, Size{0.1f, "0.1"}, Size{1e6f, "1000000"},
                   Size{0.0f, "0"}}) {
        EXPECT_EQ(ScreenShotMaker::SizeText(s.value), s.text);
    }
}

TEST_F(ScreenShotMakerTest, NothingToTakeEndsAtOnceWithoutAFolder) {
    ScreenShotSize a = Entry("A", 10, 10);
    a.Enable = false;
    maker->ScreenShotSizes = {a, Entry("B", 10, 10, {RuntimePlatform::WebGLPlayer})};
    maker->StartSeries();
    // No world step has run, so the end must be reported from within StartSeries. An empty series
    // counts as finished with 0 pictures, not as failed.
    EXPECT_FALSE(maker->IsSeriesRunning());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished.front(), std::make_pair(0, false));
    EXPECT_TRUE(shots.empty());
    EXPECT_FALSE(fs::exists(dir));
    ExpectRestored();
}

TEST_F(ScreenShotMakerTest, FolderOrFileThatCannotBeWrittenStopsTheSeriesWithOneErrorNamingIt) {
    // A folder under a regular file cannot be made.
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the maker tries to create a folder below it.
    std::ofstream(dir / "file") << "x";
    const std::string blocked = (dir / "file" / "shots").string();
    maker->SetScreenShotPath(blocked);
    maker->frames = 1;
    maker->ScreenShotSizes = {Entry("A", 10, 10), Entry("B", 20, 20)};
    maker->StartSeries();
    world.Step(3);
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_TRUE(shots.empty());
    // Together the two counts say that there is exactly one error and that it is the one with the
    // path, although two entries were waiting.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, blocked), 1u);
    ExpectRestored();

    // A write that fails (a full disk, a read-only folder) stops after what was written.
    log.Clear();
    finished.clear();
    maker->SetScreenShotPath(dir.string());
    // A is written, B throws and C must never be tried, hence one picture and a failed series. The
    // maker has to catch the exception and log it, or it would leave world.Step and end the test.
    failWrite = [](const std::string& file) {
        if (EntryName(file) == "B") {
            throw std::runtime_error("screenshot " + file + " cannot be written");
        }
    };
    maker->ScreenShotSizes = {Entry("A", 10, 10), Entry("B", 20, 20), Entry("C", 30, 30)};
    maker->StartSeries();
    RunUntilFinished();
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, true}}));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(EntryName(shots[0].file), "A");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, dir.string()), 1u);
    // With one frame of waiting, C would have been captured within these steps if the series had
    // gone on.
    world.Step(5);
    EXPECT_EQ(shots.size(), 1u) << "nothing after the failure";
    ExpectRestored();
}

TEST_F(ScreenShotMakerTest, WithoutRenderingItSaysSoAndEnds) {
    maker->SetPipeline(nullptr);
    maker->ScreenShotSizes = {Entry("A", 10, 10)};
    maker->StartSeries();
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "screenshots need rendering"), 1u);
    // The missing pipeline has to be noticed before the folder is made.
    EXPECT_FALSE(fs::exists(dir));
    ExpectRestored();
}

TEST_F(ScreenShotMakerTest, EmptyFolderMeansTheDefaultUnderTheDataPathNeverTheRoot) {
    const std::string saved = Engine::Application::persistentDataPath();
    Engine::Application::SetPersistentDataPath("/data/pd");
    maker->SetScreenShotPath("");
    EXPECT_EQ(maker->ScreenShotPath(), "/data/pd/screenshots");
    // An empty data path must not turn into "/screenshots". The path is set again afterwards, so
    // the check holds whether the default is worked out on setting or on reading.
    Engine::Application::SetPersistentDataPath("");
    maker->SetScreenShotPath("");
    EXPECT_EQ(maker->ScreenShotPath(), "screenshots");
    Engine::Application::SetPersistentDataPath(saved);
}

TEST_F(ScreenShotMakerTest, DestroyedMidSeriesPutsTheScreenBackAndWritesNothing) {
    maker->frames = 30;
    maker->ScreenShotSizes = {Entry("A", 100, 50)};
    maker->StartSeries();
    // Well short of the 30 frames, so the series is caught while waiting: screen overridden,
    // output redirected and nothing captured yet.
    world.Step(5);
    EXPECT_TRUE(Engine::Camera::IsScreenSizeOverridden());
    EXPECT_NE(pipeline.outputTarget(), nullptr);
    DestroyMaker();
    ExpectRestored();
    // Goes past the frame where the capture was due. An interrupted series raises no
    // SeriesFinished either.
    world.Step(40);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(finished.empty());
}

TEST_F(ScreenShotMakerTest, NameAndPlatformHelpers) {
    EXPECT_EQ(ScreenShotMaker::GetCorrectedName(std::string(45, 'a')), std::string(39, 'a'));
    EXPECT_EQ(ScreenShotMaker::GetCorrectedName("Phone"), "Phone");
    std::string accents;
    // 41 characters are 82 bytes. Keeping 39 characters means 78 bytes, while a cut after 39 bytes
    // would split the twentieth character.
    for (int i = 0; i < 41; ++i) {
        accents += "\xC3\xA9";  // é, two bytes
    }
    EXPECT_EQ(ScreenShotMaker::GetCorrectedName(accents), accents.substr(0, 78))
        << "39 characters, none split";

    maker->ScreenShotSizes = {Entry("A", 10, 10), Entry("B", 10, 10, {RuntimePlatform::Headless})};
    // Only an entry with an empty list gets the iPhone platform; B keeps its own. The two log
    // counts show that one entry was reported, and that it was A.
    maker->AddEmptyPlatformsToIphone();
    EXPECT_EQ(maker->ScreenShotSizes[0].EnabledPlatforms, std::vector{RuntimePlatform::IPhonePlayer});
    EXPECT_EQ(maker->ScreenShotSizes[1].EnabledPlatforms, std::vector{RuntimePlatform::Headless});
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "Added to "), 1u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "Added to A"), 1u);
}

}  // namespace
