// The hints for a stuck player, on the game clock: nothing before 8 s without a useful tap, then the dude
// standing right hops and its region pulses, or, with none standing right, the unpainted regions pulse now
// and then. Useful taps and level starts set the clock back; wrong taps, panels and pauses do not.
#include "game/flow/HintGiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "support/TestWorld.h"

namespace {

using CoreMechanic::HintGiver;
using Engine::Color;

constexpr int Fps = 60;

class HintGiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Time::SetTimeScale(1.0f);
        dude = &world.scene.CreateGameObject("Dude");
        model = &world.scene.CreateGameObject("Model", &dude->transform());
        model->transform().SetLocalPosition(ModelPlace);
        giver = &world.scene.CreateGameObject("HintGiver").AddComponent<HintGiver>();
        HintGiver::Watched watched;
        watched.usefulTaps = [this] { return usefulTaps; };
        watched.levelOver = [this] { return levelOver; };
        watched.panelOpen = [this] { return panelOpen; };
        watched.finder = [this](const void*) -> std::optional<HintGiver::Spot> {
            if (!standsRight) {
                return std::nullopt;
            }
            return HintGiver::Spot{dude, &model->transform(), Region, model->GetCancellationTokenOnDestroy()};
        };
        watched.pulse = [this](const Color& region, float regionPulse, float allPulse) {
            shown.region = region;
            shown.regionPulse = regionPulse;
            shown.allPulse = allPulse;
        };
        giver->Watch(std::move(watched), prefs, levelStarted);
    }
    void TearDown() override { Engine::Time::SetTimeScale(1.0f); }

    // Steps `frames` frames, keeping the highest pulses and hop seen on the way.
    struct Seen {
        float regionPulse = 0.0f;
        float allPulse = 0.0f;
        float hop = 0.0f;
        bool hopped = false;
    };
    Seen Run(int frames) {
        Seen seen;
        for (int i = 0; i < frames; ++i) {
            world.Step();
            seen.regionPulse = std::max(seen.regionPulse, shown.regionPulse);
            seen.allPulse = std::max(seen.allPulse, shown.allPulse);
            seen.hop = std::max(seen.hop, model->transform().localPosition().y - ModelPlace.y);
            seen.hopped = seen.hopped || giver->Hopping() != nullptr;
        }
        return seen;
    }
    bool Quiet() const {
        return giver->Hopping() == nullptr && shown.regionPulse == 0.0f && shown.allPulse == 0.0f &&
               model->transform().localPosition() == ModelPlace;
    }

    static constexpr glm::vec3 ModelPlace{0.0f, 0.25f, 0.0f};
    inline static const Color Region{0.2f, 0.6f, 0.3f, 1.0f};

    TestWorld world;
    Engine::MemoryPrefsBackend backend;
    Engine::PlayerPrefs prefs{backend};
    Engine::Event<> levelStarted;
    Engine::GameObject* dude = nullptr;
    Engine::GameObject* model = nullptr;
    HintGiver* giver = nullptr;
    int usefulTaps = 0;
    bool levelOver = false;
    bool panelOpen = false;
    bool standsRight = true;
    struct {
        Color region;
        float regionPulse = 0.0f;
        float allPulse = 0.0f;
    } shown;
};

// The clock is the game's: 8 s of frames, no hint before, one from then on; a useful tap and a level start
// set it back, a wrong tap (no useful tap counted, or the count falling as a region is washed) does not;
// a pause (time scale 0) and an open panel hold it where it is.
TEST_F(HintGiverTest, AHintComesAfterEightSecondsOfGameTimeWithoutAUsefulTap) {
    ASSERT_FLOAT_EQ(giver->waitTime, 8.0f);
    EXPECT_FALSE(Run(8 * Fps - 2).hopped) << "nothing before 8 s";
    EXPECT_TRUE(Quiet());
    EXPECT_TRUE(Run(3).hopped) << "a hint at 8 s";

    struct Case {
        std::string what;
        std::function<void()> act;
        bool setsBack;
    };
    const std::vector<Case> cases = {
        {"a useful tap", [this] { ++usefulTaps; }, true},
        {"a level start", [this] { levelStarted.Invoke(); }, true},
        {"a wrong tap", [] {}, false},
        {"a wash", [this] { --usefulTaps; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(10 * Fps);
        ASSERT_TRUE(giver->Hopping() != nullptr);
        c.act();
        world.Step();
        if (c.setsBack) {
            EXPECT_TRUE(Quiet()) << "the hint ends at once";
            EXPECT_LT(giver->IdleTime(), 0.05f);
            EXPECT_FALSE(Run(8 * Fps - 3).hopped);
            EXPECT_TRUE(Run(3).hopped);
        } else {
            EXPECT_TRUE(giver->Hopping() != nullptr) << "the hint goes on";
            EXPECT_GT(giver->IdleTime(), 10.0f);
        }
    }

    // A pause: no game time passes, so no hint comes however many frames go by.
    ++usefulTaps;
    Run(4 * Fps);
    Engine::Time::SetTimeScale(0.0f);
    EXPECT_FALSE(Run(20 * Fps).hopped);
    EXPECT_NEAR(giver->IdleTime(), 4.0f, 0.05f);
    Engine::Time::SetTimeScale(1.0f);
    // A panel over the game: quiet, and the clock waits for it.
    panelOpen = true;
    EXPECT_FALSE(Run(20 * Fps).hopped);
    EXPECT_NEAR(giver->IdleTime(), 4.0f, 0.05f);
    panelOpen = false;
    EXPECT_FALSE(Run(4 * Fps - 3).hopped);
    EXPECT_TRUE(Run(3).hopped);
    // A panel opened over a hint ends it.
    panelOpen = true;
    world.Step();
    EXPECT_TRUE(Quiet());
}

// While the dude stands right its model hops (the dude itself stays put) and its region's colour pulses
// softly; when it walks off, the hop ends with the model back in place, and with nobody standing right every
// unpainted region pulses, once every few seconds.
TEST_F(HintGiverTest, TheRightDudeHopsAndItsRegionPulsesUntilItLeavesThenAllRegionsPulseNowAndThen) {
    const glm::vec3 dudeAt = dude->transform().position();
    Run(8 * Fps);
    const Seen hint = Run(2 * Fps);
    EXPECT_EQ(giver->Hopping(), dude);
    EXPECT_GT(hint.hop, 0.5f * giver->hopHeight);
    EXPECT_LE(hint.hop, giver->hopHeight + 1e-4f);
    EXPECT_EQ(dude->transform().position(), dudeAt) << "only the model hops";
    EXPECT_EQ(shown.region, Region);
    EXPECT_GT(hint.regionPulse, 0.9f * giver->regionStrength);
    EXPECT_EQ(hint.allPulse, 0.0f) << "only its region pulses";

    standsRight = false;  // it walks off its region
    world.Step();
    EXPECT_EQ(giver->Hopping(), nullptr);
    EXPECT_EQ(model->transform().localPosition(), ModelPlace) << "the model is back in place";
    EXPECT_EQ(shown.regionPulse, 0.0f);
    // The regions still to paint: one pulse of allPulseTime every allPeriod seconds, quiet between.
    const int period = static_cast<int>(giver->allPeriod * Fps);
    const int pulse = static_cast<int>(giver->allPulseTime * Fps);
    ASSERT_GT(period, pulse + 10);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_GT(Run(pulse).allPulse, 0.9f * giver->allStrength);
        const Seen between = Run(period - pulse - 2);
        EXPECT_EQ(between.allPulse, 0.0f);
        EXPECT_FALSE(between.hopped);
        Run(2);
    }
    // Someone stands right again: it hops, and the regions stop pulsing all together.
    standsRight = true;
    const Seen again = Run(Fps);
    EXPECT_TRUE(again.hopped);
    EXPECT_EQ(shown.allPulse, 0.0f);
    // The level won: quiet for good.
    levelOver = true;
    world.Step();
    EXPECT_TRUE(Quiet());
    EXPECT_FALSE(Run(20 * Fps).hopped);
    EXPECT_EQ(Run(1).allPulse, 0.0f);
}

// "Hints": 1 or absent on; 0, any other number or a value of another kind off; Store writes 1 or 0. Off,
// nothing shows however long the player waits, and a hint being shown ends at once.
TEST_F(HintGiverTest, TheHintsSwitchIsOnUnlessStoredOtherwiseAndOffShowsNothing) {
    EXPECT_TRUE(HintGiver::Enabled(prefs)) << "absent";
    for (const auto& [stored, on] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}, std::pair{-1, false}}) {
        prefs.SetInt("Hints", stored);
        EXPECT_EQ(HintGiver::Enabled(prefs), on) << stored;
    }
    prefs.SetString("Hints", "1");
    EXPECT_FALSE(HintGiver::Enabled(prefs)) << "a string";
    HintGiver::Store(prefs, true);
    EXPECT_EQ(prefs.GetInt("Hints", -1), 1);

    Run(9 * Fps);
    ASSERT_NE(giver->Hopping(), nullptr);
    HintGiver::Store(prefs, false);
    EXPECT_EQ(prefs.GetInt("Hints", -1), 0);
    world.Step();
    EXPECT_TRUE(Quiet());
    standsRight = false;
    const Seen off = Run(30 * Fps);
    EXPECT_FALSE(off.hopped);
    EXPECT_EQ(off.allPulse, 0.0f);
    EXPECT_EQ(off.regionPulse, 0.0f);
}

}  // namespace
