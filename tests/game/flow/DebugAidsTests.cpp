// The scene's debug aids and the start-up's haptics rule: the time scaler's space key and slider, the
// waypoint spheres, and the stored "Vibration" setting.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/DudesConfig.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/DesktopHaptics.h"
#include "game/flow/GameInstaller.h"
#include "game/flow/GizmosDrawer.h"
#include "game/flow/TimeScaler.h"
#include "support/TestWorld.h"

namespace {

using Engine::Input;
using Engine::KeyCode;

class DebugAidsTest : public testing::Test {
protected:
    // The time scale is global, so a test must not inherit a pause from an earlier one or leave
    // its own behind.
    void SetUp() override { Engine::Time::Reset(); }
    void TearDown() override { Engine::Time::SetTimeScale(1.0f); }

    // A key pressed in one frame and released in the next.
    void Press(KeyCode key) {
        // The release gets a frame of its own, so that a following Press of the same key counts as
        // a new press and not as a key still held.
        Input::PostKey(key, true);
        world.Step();
        Input::PostKey(key, false);
        world.Step();
    }

    // Declared before the input system, which is built on this world's loop and is destroyed
    // first.
    TestWorld world;
    Engine::InputSystem input{world.loop};
};

TEST_F(DebugAidsTest, SpacePausesAndResumesAndTheSliderHoldsItsScale) {
    auto& scaler = world.scene.CreateGameObject("TimeScaler").AddComponent<CoreMechanic::TimeScaler>();
    world.Step();
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);
    Press(KeyCode::Space);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.0f);
    // This press arrives while the scale is 0, so frames and key handling have to go on during a
    // pause.
    Press(KeyCode::Space);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);

    // The slider at 0.3 is written every frame, whatever else set the scale.
    scaler.SetScale(0.3f);
    Engine::Time::SetTimeScale(0.8f);
    world.Step();
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.3f);
    Press(KeyCode::Space);  // 0.3 is not near 1: resume at full speed
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);
    // The scale of 1 outlasted the release frame although the slider is written every frame, so
    // the key must have replaced the held 0.3 as well.
    Press(KeyCode::Space);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.0f);

    scaler.SetScale(4.0f);
    EXPECT_FLOAT_EQ(scaler.scale(), 1.0f) << "kept to the slider's range";
}

TEST_F(DebugAidsTest, F3ShowsTheWaypointsThatTheWaypointManagerSets) {
    auto& drawer = world.scene.CreateGameObject("Gizmos").AddComponent<CoreMechanic::GizmosDrawer>();
    // The waypoint manager below is given only a config, so it can reach the drawer only through
    // this instance.
    ASSERT_EQ(CoreMechanic::GizmosDrawer::Instance(), &drawer);
    const auto config =
        Configs::DudesConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs/DudesConfig.json");
    CoreMechanic::Dudes::WaypointManager waypoints(config);
    waypoints.SetWaypoints({{{1, 0, 2}, 0.5f, Engine::Color(1, 0, 0, 1)}, {{-3, 0, 4}, 1.5f, Engine::Color(0, 1, 0, 1)}});
    ASSERT_EQ(drawer.gizmos().size(), 2u);
    // A gizmo packs the position into xyz and the waypoint's number into w, which becomes the
    // sphere's uniform scale: 1.5 gives (1.5, 1.5, 1.5).
    EXPECT_EQ(drawer.gizmos()[1], glm::vec4(-3, 0, 4, 1.5f));

    // Counts the active children only, because hiding switches spheres off and need not remove
    // them.
    auto activeSpheres = [&] {
        int n = 0;
        for (Engine::Transform* child : drawer.transform().children()) {
            n += child->gameObject().activeSelf() ? 1 : 0;
        }
        return n;
    };
    world.Step();
    EXPECT_EQ(activeSpheres(), 0) << "off until F3";
    Press(KeyCode::F3);
    EXPECT_EQ(activeSpheres(), 2);
    EXPECT_EQ(drawer.transform().GetChild(1).position(), glm::vec3(-3, 0, 4));
    EXPECT_EQ(drawer.transform().GetChild(1).localScale(), glm::vec3(1.5f));

    // The next level's waypoints replace the spheres; F3 again hides them.
    waypoints.SetWaypoints({{{0, 0, 0}, 1.0f, Engine::Color(0, 0, 1, 1)}});
    // No frame is stepped in between: while the spheres are shown, new waypoints take effect at
    // once, from two spheres to one.
    EXPECT_EQ(activeSpheres(), 1);
    Press(KeyCode::F3);
    EXPECT_EQ(activeSpheres(), 0);
}

TEST(StartUpTest, HapticsAreOnOnlyWhenTheStoredSettingIsOneOrAbsent) {
    struct Row {
        std::optional<int> stored;
        bool on;
    };
    // The rows 2 and -1 tell a test for exactly 1 apart from a test for any non-zero value.
    for (const Row& row : {Row{std::nullopt, true}, Row{1, true}, Row{0, false}, Row{2, false}, Row{-1, false}}) {
        // A new store for each row, so that the absent case really has no key and no row sees the
        // value of another.
        Engine::MemoryPrefsBackend backend;
        Engine::PlayerPrefs prefs(backend);
        if (row.stored) {
            prefs.SetInt("Vibration", *row.stored);
        }
        EXPECT_EQ(CoreMechanic::GameInstaller::VibrationEnabled(prefs), row.on) << row.stored.value_or(-99);
    }
}

// Haptics start disabled, and taps made in that state are dropped, not saved up: after enabling,
// the counts are 1 and 2, without the two earlier taps.
TEST(StartUpTest, DesktopHapticsIgnoreTapsWhileDisabled) {
    CoreMechanic::DesktopHaptics haptics;
    haptics.VibrateLight();
    haptics.VibrateMedium();
    EXPECT_EQ(haptics.lightCount() + haptics.mediumCount(), 0);
    haptics.SetEnabled(true);
    haptics.VibrateLight();
    haptics.VibrateMedium();
    haptics.VibrateMedium();
    EXPECT_EQ(haptics.lightCount(), 1);
    EXPECT_EQ(haptics.mediumCount(), 2);
}

}  // namespace
