// The notice that progress cannot be saved: hidden while the store takes the writes, shown with the
// reason while it does not, gone again once a save gets through.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/core/Log.h"
#include "engine/storage/MemoryPrefsBackend.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/ui/SaveNotice.h"

namespace {

using Engine::PrefsFault;

class SaveNoticeTest : public HudTest {
protected:
    GameUI::SaveNotice& Spawn() {
        prefs = std::make_unique<Engine::PlayerPrefs>(backend);
        container.BindInstance<Engine::PlayerPrefs>(*prefs);
        factory.SpawnRoot();
        Engine::GameObject& notice =
            instantiator.Instantiate(GameUI::SaveNotice::TemplateName, factory.safeArea());
        world.Step();
        return *notice.GetComponent<GameUI::SaveNotice>();
    }

    Engine::LogCapture log;  // the store's errors are expected here
    Engine::MemoryPrefsBackend backend;
    std::unique_ptr<Engine::PlayerPrefs> prefs;
};

TEST_F(SaveNoticeTest, ShowsTheReasonWhileSavesFailAndGoesOnceOneGetsThrough) {
    GameUI::SaveNotice& notice = Spawn();
    EXPECT_FALSE(notice.IsShown());

    backend.SetFailing(true);
    prefs->SetInt("PaintingsCollected", 2);
    EXPECT_FALSE(prefs->Save());
    world.Step();
    EXPECT_TRUE(notice.IsShown());
    EXPECT_EQ(notice.message(), "Progress cannot be saved: the disk is full");
    world.Step(10);
    EXPECT_TRUE(notice.IsShown()) << "it stays while nothing changes";

    backend.SetFailing(false);
    EXPECT_TRUE(prefs->Save());
    world.Step();
    EXPECT_FALSE(notice.IsShown());
}

TEST_F(SaveNoticeTest, AReadOnlyStoreIsShownFromTheFirstFrame) {
    backend.SetReadOnly(true);
    GameUI::SaveNotice& notice = Spawn();
    EXPECT_TRUE(notice.IsShown());
    EXPECT_EQ(notice.message(), "Progress cannot be saved: the save folder is read-only");
}

}  // namespace
