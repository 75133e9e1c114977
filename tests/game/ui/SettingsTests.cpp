#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "PanelFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Log.h"
#include "engine/scene/Instantiator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/flow/MusicPlayer.h"
#include "game/paintings/ColorGuide.h"
#include "game/paintings/ColorSymbols.h"
#include "game/ui/CustomToggle.h"
#include "game/ui/SettingsDebugSlider.h"
#include "game/ui/SettingsSlider.h"
#include "game/ui/UIFactory.h"
#include "game/ui/UITemplates.h"
#include "foundation/UIConfig.h"

using namespace PanelTesting;
using GameUI::CustomToggle;
using GameUI::SettingsSlider;

namespace {

// The slide takes 0.25 * 60 = 15 frames, so 30 leaves as many again to spare.
constexpr int SlideFrames = 30;  // longer than the template's slide (0.25 s at 60 frames a second)
// The centre of the fixture's 1080 x 1920 screen.
const glm::vec2 Elsewhere{540.0f, 960.0f};  // on the panel's area, away from its switches

class SettingsTest : public PanelTest {
protected:
    SettingsSlider& OpenSettings() {
        Engine::GameObject& root = Open("UI/Settings");
        auto* panel = root.GetComponent<SettingsSlider>();
        EXPECT_NE(panel, nullptr);
        // Subscribed before the first frame runs, so a Closed raised in that frame is counted too.
        // The count belongs to the fixture and adds up over panels, so a test that opens several
        // must reset it.
        panel->Closed() += [this] { ++closed; };
        return *panel;
    }
    int closed = 0;
};

// Every switch, from either starting state: it shows the service's state without storing anything; each
// flip applies to its service at once, clicks (once sound is on) and stores 1 or 0; flips never close the
// panel.
TEST_F(SettingsTest, SwitchesShowTheServiceStateAndStoreOnlyRealFlips) {
    struct Case {
        const char* key;
        bool initially;
    };
    for (const Case c : {Case{"Vibration", true}, Case{"Vibration", false}, Case{"Sound", true}, Case{"Sound", false},
                         Case{"Music", true}, Case{"Music", false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.initially ? " on" : " off"));
        const std::string key = c.key;
        prefs.DeleteAll();
        haptics.enabled = true;
        sound.enabled = true;
        music.enabled = true;
        bool& service = key == "Vibration" ? haptics.enabled : key == "Sound" ? sound.enabled : music.enabled;
        service = c.initially;
        closed = 0;

        SettingsSlider& panel = OpenSettings();
        world.Step(SlideFrames);
        ASSERT_NE(panel.music, nullptr);
        CustomToggle& toggle = key == "Vibration" ? *panel.vibration : key == "Sound" ? *panel.sound : *panel.music;
        ASSERT_NE(toggle.cross, nullptr);
        EXPECT_EQ(toggle.Toggle()->isOn(), c.initially);
        EXPECT_EQ(toggle.cross->activeSelf(), !c.initially) << "a mute cross: shown while off";
        EXPECT_FALSE(prefs.HasKey("Vibration"));
        EXPECT_FALSE(prefs.HasKey("Sound"));
        EXPECT_FALSE(prefs.HasKey("Music"));

        sound.clicks = 0;
        TapOn(toggle.transform());
        EXPECT_EQ(service, !c.initially);
        // Sound switched off is silent; every other flip clicks.
        EXPECT_EQ(sound.clicks, key == "Sound" && c.initially ? 0 : 1);
        EXPECT_EQ(prefs.GetInt(c.key, -1), c.initially ? 0 : 1);
        EXPECT_EQ(toggle.cross->activeSelf(), c.initially);
        TapOn(toggle.transform());
        EXPECT_EQ(service, c.initially);
        EXPECT_EQ(prefs.GetInt(c.key, -1), c.initially ? 1 : 0);
        EXPECT_EQ(haptics.enabled, std::string(c.key) == "Vibration" ? c.initially : true) << "the other service";
        EXPECT_EQ(sound.enabled, key == "Sound" ? c.initially : true);
        EXPECT_EQ(music.enabled, key == "Music" ? c.initially : true);
        EXPECT_EQ(closed, 0) << "a press on a switch does not close the panel";

        panel.Hide();
        world.Step(SlideFrames);
    }
}

// The display switches (the colour guide, the colour symbols, the hints) have no service: the store is their
// state. Each stored form shows as the painting view or the hint giver reads it (the guide and the hints:
// absent or 1 on; the symbols: 1 on, absent off; 0 and anything else off) without a write; each flip stores 1 or 0 and reads back at once.
TEST_F(SettingsTest, TheDisplaySwitchesShowTheirStoredFormAndStoreEachFlip) {
    using CoreMechanic::Paintings::ColorGuide;
    using CoreMechanic::Paintings::ColorSymbols;
    struct Switch {
        const char* key;
        bool absentOn;
        bool (*enabled)(const Engine::PlayerPrefs&);
        CustomToggle* SettingsSlider::*toggle;
    };
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    for (const Switch w : {Switch{"ColorGuide", true, &ColorGuide::Enabled, &SettingsSlider::colorGuide},
                           Switch{"ColorSymbols", false, &ColorSymbols::Enabled, &SettingsSlider::colorSymbols},
                           Switch{"Hints", true, &CoreMechanic::HintGiver::Enabled, &SettingsSlider::hints}}) {
        for (const Case c : {Case{std::nullopt, w.absentOn}, Case{1, true}, Case{0, false}, Case{7, false},
                             Case{-1, false}}) {
            SCOPED_TRACE(std::string(w.key) + " " + (c.stored ? std::to_string(*c.stored) : std::string("absent")));
            prefs.DeleteAll();
            if (c.stored) {
                prefs.SetInt(w.key, *c.stored);
            }
            prefs.CommitFrame();
            EXPECT_EQ(w.enabled(prefs), c.on);

            SettingsSlider& panel = OpenSettings();
            world.Step(SlideFrames);
            ASSERT_NE(panel.*w.toggle, nullptr);
            CustomToggle& toggle = *(panel.*w.toggle);
            EXPECT_EQ(toggle.Toggle()->isOn(), c.on);
            EXPECT_EQ(toggle.cross->activeSelf(), !c.on) << "crossed out while off";
            EXPECT_EQ(prefs.HasKey(w.key), c.stored.has_value()) << "opening stores nothing";
            EXPECT_FALSE(prefs.HasPendingChanges());

            TapOn(toggle.transform());
            EXPECT_EQ(prefs.GetInt(w.key, -1), c.on ? 0 : 1);
            EXPECT_EQ(w.enabled(prefs), !c.on);
            EXPECT_EQ(toggle.cross->activeSelf(), c.on);
            TapOn(toggle.transform());
            EXPECT_EQ(prefs.GetInt(w.key, -1), c.on ? 1 : 0);
            EXPECT_EQ(w.enabled(prefs), c.on);
            EXPECT_EQ(closed, 0) << "a press on a switch does not close the panel";
            EXPECT_TRUE(haptics.enabled) << "the other switches' services are left alone";
            EXPECT_TRUE(sound.enabled);
            EXPECT_EQ(prefs.HasKey(w.key == std::string("ColorGuide") ? "ColorSymbols" : "ColorGuide"), false)
                << "the other display switch is left alone";

            panel.Hide();
            world.Step(SlideFrames);
            closed = 0;
        }
    }
}

// The music switch reaches the real music player: off stops the loop at once, on starts it again.
TEST_F(SettingsTest, TheMusicSwitchStopsAndStartsTheMusic) {
    const std::filesystem::path assets =
        std::filesystem::temp_directory_path() / ("pd-settings-music-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "sounds");
    {
        std::vector<int16_t> samples(8000, 500);
        // A plain 16-bit mono WAV of one second.
        std::ofstream out(assets / "sounds" / "music.wav", std::ios::binary);
        const auto put = [&out](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
            }
        };
        out.write("RIFF", 4);
        put(36 + 16000, 4);
        out.write("WAVEfmt ", 8);
        for (const auto& [v, bytes] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) {
            put(v, bytes);
        }
        out.write("data", 4);
        put(16000, 4);
        for (int16_t sample : samples) {
            put(static_cast<uint16_t>(sample), 2);
        }
    }
    Engine::NullAudioDevice device;
    Engine::AudioSystem audio{world.loop, device};
    Engine::GameObject& object = world.scene.CreateGameObject("MusicPlayer");
    auto& player = object.AddComponent<CoreMechanic::MusicPlayer>(object.AddComponent<Engine::AudioSource>(), assets);
    container.BindInstance<CoreMechanic::IMusicPlayer>(player);
    player.SetEnabled(SettingsSlider::MusicEnabled(prefs));
    player.Begin();
    world.Step(CoreMechanic::MusicPlayer::StartDelayFrames + 1);
    ASSERT_TRUE(player.IsPlaying()) << "on when nothing is stored";

    SettingsSlider& panel = OpenSettings();
    world.Step(SlideFrames);
    TapOn(panel.music->transform());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(prefs.GetInt("Music", -1), 0);
    world.Step(5);
    EXPECT_FALSE(player.IsPlaying());
    TapOn(panel.music->transform());
    world.Step();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(prefs.GetInt("Music", -1), 1);
    panel.Hide();
    world.Step(SlideFrames);
    std::filesystem::remove_all(assets);
}

TEST_F(SettingsTest, SwitchesSlideOutOfTheOriginAndTakeNoPressUntilTheyArrive) {
    SettingsSlider& panel = OpenSettings();
    Engine::Transform& t = panel.vibration->transform();
    // Read before the first frame, while the switch still stands where the template puts it; the
    // slide then moves it to the origin.
    const glm::vec3 laidOut = t.localPosition();
    world.Step();  // Start: the slide begins at the origin, from nothing
    EXPECT_FALSE(panel.vibration->Toggle()->interactable());
    // The bounds of a fifth leave room for the little progress the slide may make within its first
    // frame.
    EXPECT_LT(t.localScale().x, 0.2f);
    EXPECT_LT(glm::length(t.localPosition()), glm::length(laidOut) * 0.2f);
    world.Step(SlideFrames);
    EXPECT_TRUE(panel.vibration->Toggle()->interactable());
    EXPECT_TRUE(panel.sound->Toggle()->interactable());
    EXPECT_NEAR(glm::length(t.localPosition() - laidOut), 0.0f, 1e-3f);
    EXPECT_NEAR(t.localScale().x, 1.0f, 1e-5f);
}

// Presses on the panel's own area close it: Closed at once, each press again; the panel goes when the
// slide-back ends. Opening and closing without a flip stores nothing.
TEST_F(SettingsTest, PressesOutsideTheSwitchesCloseThePanelAndStoreNothing) {
    SettingsSlider& panel = OpenSettings();
    const Engine::CancellationToken gone = panel.gameObject().GetCancellationTokenOnDestroy();
    world.Step(SlideFrames);

    Tap(Elsewhere);
    EXPECT_EQ(closed, 1);
    Tap(Elsewhere);  // during the slide-back
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(gone.IsCancellationRequested()) << "still sliding back";
    world.Step(SlideFrames);
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(prefs.HasKey("Vibration"));
    EXPECT_FALSE(prefs.HasKey("Sound"));
    EXPECT_FALSE(prefs.HasKey("Music"));
    EXPECT_FALSE(prefs.HasPendingChanges());
    EXPECT_TRUE(haptics.enabled);
    EXPECT_TRUE(sound.enabled);
    EXPECT_TRUE(music.enabled);
    EXPECT_EQ(sound.clicks, 0);
}

TEST_F(SettingsTest, APressWhileTheSwitchesSlideOutClosesThePanelToo) {
    SettingsSlider& panel = OpenSettings();
    const Engine::CancellationToken gone = panel.gameObject().GetCancellationTokenOnDestroy();
    // Three frames are 0.05 s of the 0.25 s slide, so the switches are still moving when the tap
    // lands.
    world.Step(3);
    Tap(Elsewhere);
    EXPECT_EQ(closed, 1);
    world.Step(SlideFrames);
    EXPECT_TRUE(gone.IsCancellationRequested());
}

// While the store refuses writes, the panel says progress is not being saved: from its first frame when
// the store was failing already, or as soon as a write fails; the note goes once a write gets through,
// takes no press (a press on it closes the panel) and leaves as the panel closes.
TEST_F(SettingsTest, ANoteSaysProgressIsNotSavedOnlyWhileTheStoreFails) {
    Engine::LogCapture log;  // the store's errors are expected
    backend.SetFailing(true);
    prefs.SetInt("PaintingIndex", 2);
    prefs.CommitFrame();
    SettingsSlider& failingAtOpen = OpenSettings();
    world.Step();
    ASSERT_NE(failingAtOpen.unsavedNote, nullptr);
    EXPECT_TRUE(failingAtOpen.IsUnsavedNoteShown());
    backend.SetFailing(false);
    prefs.CommitFrame();
    world.Step();
    EXPECT_FALSE(failingAtOpen.IsUnsavedNoteShown());
    failingAtOpen.Hide();
    world.Step(SlideFrames);

    SettingsSlider& panel = OpenSettings();
    world.Step(SlideFrames);
    EXPECT_FALSE(panel.IsUnsavedNoteShown());
    auto* label = panel.unsavedNote->GetComponentInChildren<Engine::Text>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Progress is not being saved");

    backend.SetFailing(true);
    TapOn(panel.sound->transform());  // a flip the store refuses
    prefs.CommitFrame();
    world.Step();
    EXPECT_TRUE(panel.IsUnsavedNoteShown());
    world.Step(10);
    EXPECT_TRUE(panel.IsUnsavedNoteShown()) << "it stays while the store fails";

    closed = 0;
    TapOn(panel.unsavedNote->transform());
    EXPECT_EQ(closed, 1) << "a press on the note closes the panel";
    EXPECT_FALSE(panel.IsUnsavedNoteShown()) << "the note leaves with the panel";
    world.Step();
    EXPECT_FALSE(panel.IsUnsavedNoteShown());
}

TEST_F(SettingsTest, TheDebugVariantClosesItselfInItsFirstFrame) {
    Engine::GameObject& root = Open("UI/DebugSettings");
    auto* panel = root.GetComponent<GameUI::SettingsDebugSlider>();
    ASSERT_NE(panel, nullptr);
    int debugClosed = 0;
    panel->Closed() += [&] { ++debugClosed; };
    // The token is taken while the object exists, since neither root nor panel may be touched once
    // the step has destroyed them.
    const Engine::CancellationToken gone = root.GetCancellationTokenOnDestroy();
    world.Step();
    EXPECT_EQ(debugClosed, 1);
    EXPECT_TRUE(gone.IsCancellationRequested());
    EXPECT_FALSE(prefs.HasKey("Vibration"));
}

// The cross shows exactly while (state XOR inverted), through flips and silent sets alike; silent sets
// raise nothing.
TEST_F(SettingsTest, TheCrossFollowsStateXorInverted) {
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        Engine::GameObject& object = world.scene.CreateGameObject("Switch", canvasRoot);
        object.AddComponent<Engine::RectTransform>();
        object.AddComponent<Engine::Image>();
        auto& toggle = object.AddComponent<Engine::Toggle>();
        Engine::GameObject& cross = world.scene.CreateGameObject("Cross", &object.transform());
        auto& custom = object.AddComponent<CustomToggle>();
        // Both fields are set before the first frame runs, so the switch starts with its cross and
        // its rule in place.
        custom.cross = &cross;
        custom.inverted = inverted;
        int changes = 0;
        toggle.onValueChanged() += [&](bool) { ++changes; };
        world.Step();

        for (const bool on : {true, false}) {
            // Setting the opposite state silently first makes the SetIsOn below a real change in
            // both passes: off then on, and on then off. That gives exactly two notifications.
            // With inverted true, on gives true != true, so the cross is hidden.
            custom.SetIsOnWithoutNotify(!on);
            EXPECT_EQ(toggle.isOn(), !on);
            EXPECT_EQ(cross.activeSelf(), !on != inverted) << "set silently " << !on;
            toggle.SetIsOn(on);  // a real change, as a flip by the player
            EXPECT_EQ(cross.activeSelf(), on != inverted) << "flipped " << on;
        }
        EXPECT_EQ(changes, 2) << "only the two SetIsOn calls notify";
        // The handler holds a reference to the local count, so the switch has to go before this
        // pass ends.
        world.scene.Destroy(object);
        world.Step();
    }
}

TEST(SoundAndMusicSettings, OnWhenAbsentOrOneOffOtherwise) {
    for (const auto& [key, read] : {std::pair{"Sound", &SettingsSlider::SoundEnabled},
                                    std::pair{"Music", &SettingsSlider::MusicEnabled}}) {
        SCOPED_TRACE(key);
        Engine::MemoryPrefsBackend backend;
        Engine::PlayerPrefs prefs(backend);
        EXPECT_TRUE(read(prefs));
        for (const auto& [stored, on] :
             {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}, std::pair{-1, false}}) {
            prefs.SetInt(key, stored);
            EXPECT_EQ(read(prefs), on) << stored;
        }
        prefs.SetInt(key == std::string("Sound") ? "Music" : "Sound", 0);
        prefs.SetInt(key, 1);
        EXPECT_TRUE(read(prefs)) << "each switch has its own key";
        prefs.SetString(key, "1");
        EXPECT_TRUE(read(prefs)) << "a value of another kind reads as absent";
    }
}

// A bad value in a panel template names the file and the field.
TEST_F(SettingsTest, BadTemplateDataNamesFileAndField) {
    struct Case {
        const char* templateName;
        const char* pointer;  // JSON pointer of the field spoiled
        nlohmann::json value;
        const char* field;    // as named in the message
    };
    // The cases cover values of the wrong kind, numbers out of range, an icon that does not exist,
    // and store settings that cannot form a link.
    const Case cases[] = {
        {"Settings", "/time", "slow", "time"},
        {"Settings", "/time", -1, "time"},
        {"Settings", "/vibration/inverted", 1, "vibration.inverted"},
        {"Settings", "/sound/icon", "icons/no_such_icon", "sound.icon"},
        {"DebugSettings", "/switch/cross/color", "red", "switch.cross.color"},
        {"RateUs", "/stars/count", 4, "stars.count"},
        {"RateUs", "/store/address", "ftp://example.org", "store.address"},
        {"RateUs", "/store/address", "https://example.org/?x=1", "store.address"},
        {"RateUs", "/store/applicationId", "", "store.applicationId"},
    };
    const auto dir = std::filesystem::path(::testing::TempDir()) / "pd_ui_templates";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateName) + c.pointer);
        std::filesystem::create_directories(dir / "UI");
        // Starts from a copy of the good template and spoils a single field, so the error can only
        // come from that field.
        nlohmann::json data = templates.Data("UI/" + std::string(c.templateName));
        data[nlohmann::json::json_pointer(c.pointer)] = c.value;
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the library below reads it.
        std::ofstream(dir / "UI" / (std::string(c.templateName) + ".json")) << data.dump();
        // A fresh library for each case, as several cases rewrite the same file name with
        // different contents.
        Engine::TemplateLibrary bad(dir);
        GameUI::RegisterSettingsTemplates(bad);
        try {
            Engine::Instantiate(bad, "UI/" + std::string(c.templateName), world.scene, container, canvasRoot);
            // Reached only if the spoiled template was instantiated without an error. An exception
            // of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const Engine::TemplateError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string(c.templateName) + ".json"), std::string::npos) << message;
            // The colon pins the end of the field name, so a longer name that merely starts the
            // same way does not match.
            EXPECT_NE(message.find(std::string(c.field) + ":"), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(dir);
}

// Through the factory, the settings copy is made with the UI root and shown again at every opening, each
// one as a new copy's: placed over the panels before it, the switches from the services' state then and
// sliding out again to their places, interactable once out; nobody of the last opening listens; after
// its slide-back it is out of the scene (inactive), not destroyed.
TEST_F(SettingsTest, TheFactoryShowsOneCopyAgainAtEveryOpeningAsANewOne) {
    GameUI::RegisterUITemplates(templates);
    const Configs::UIConfig config =
        Configs::UIConfig::Load(std::filesystem::path(PD_ASSETS_DIR) / "configs" / "UIConfig.json");
    Engine::Instantiator instantiator{templates, world.scene, container};
    GameUI::UIFactory factory{instantiator, config};
    container.BindInstance<GameUI::IUIFactory>(factory);
    factory.SpawnRoot();
    factory.GetLevelUI();
    const size_t children = factory.root()->childCount();

    SettingsSlider* first = nullptr;
    glm::vec3 laidOut(0.0f);
    int oldClosed = 0;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        haptics.enabled = opening % 2 == 0;
        auto& panel = dynamic_cast<SettingsSlider&>(factory.GetSettings());
        EXPECT_EQ(factory.root()->childCount(), children) << "no copy made on request";
        EXPECT_EQ(&factory.root()->GetChild(children - 1), &panel.transform()) << "over the panels before it";
        if (first == nullptr) {
            first = &panel;
            panel.Closed() += [&] { ++oldClosed; };
        }
        EXPECT_EQ(&panel, first);
        Engine::Transform& t = panel.vibration->transform();
        world.Step();  // its first frame: the slide-out begins at the origin, from nothing
        EXPECT_EQ(panel.vibration->Toggle()->isOn(), haptics.enabled);
        EXPECT_FALSE(panel.vibration->Toggle()->interactable());
        EXPECT_LT(t.localScale().x, 0.2f);
        world.Step(SlideFrames);
        EXPECT_TRUE(panel.vibration->Toggle()->interactable());
        if (opening == 0) {
            laidOut = t.localPosition();
            ASSERT_GT(glm::length(laidOut), 1.0f);
        }
        EXPECT_NEAR(glm::length(t.localPosition() - laidOut), 0.0f, 1e-3f) << "back in its place";
        EXPECT_NEAR(t.localScale().x, 1.0f, 1e-5f);

        Tap(Elsewhere);
        EXPECT_TRUE(panel.gameObject().activeInHierarchy()) << "sliding back";
        const Engine::CancellationToken gone = panel.gameObject().GetCancellationTokenOnDestroy();
        world.Step(SlideFrames);
        EXPECT_FALSE(panel.gameObject().activeInHierarchy()) << "out of the scene";
        EXPECT_FALSE(gone.IsCancellationRequested()) << "kept to be shown again";
        world.Step();
    }
    EXPECT_EQ(oldClosed, 1) << "the first opening's listener heard only its own close";
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(prefs.HasKey("Vibration")) << "opening and closing stores nothing";
}

}  // namespace
