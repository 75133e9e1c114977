#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

using namespace Engine;

TEST(ApplicationTest, OpenUrlTakesOnlyWebAddresses) {
    Application::SetPlatform(RuntimePlatform::Headless);  // log instead of starting a browser
    LogCapture capture;
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c : {Case{"https://play.google.com/store/apps/details?id=com.example.game", true},
                          Case{"HTTP://example.com", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"https://example.com/a b", false},
                          Case{"https://example.com/\n--flag", false}, Case{"", false}, Case{"-https://x", false}}) {
        EXPECT_EQ(Application::OpenURL(c.url), c.opened) << c.url;
    }
    EXPECT_EQ(capture.Count(LogLevel::Warning, "OpenURL: refused"), 6u);
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
}

TEST(ApplicationTest, QuitIsRequestedThenReset) {
    EXPECT_FALSE(Application::isQuitting());
    Application::Quit(3);
    EXPECT_TRUE(Application::isQuitting());
    EXPECT_EQ(Application::exitCode(), 3);
    Application::ResetQuit();
    EXPECT_FALSE(Application::isQuitting());
}
