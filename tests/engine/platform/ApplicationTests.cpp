/*
 * Checks the static Application calls that touch the operating system or the whole process: giving
 * free heap pages back, opening a web address, filtering the environment for the opener, and the
 * quit request. The heap test measures its own process through /proc, while the xdg-open test
 * starts a real child and learns what it received from the files the child leaves behind. The
 * platform, the quit request and the environment variables belong to the process, so a test that
 * changes them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

using namespace Engine;

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {
// The second number in statm is the resident set counted in pages, so a caller multiplies by the
// page size to get bytes. The result stays 0 if the file cannot be read.
long ResidentPages() {
    long size = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident;
}
}  // namespace
#endif

TEST(ApplicationTest, ReleaseFreeMemoryGivesFreedHeapBack) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own heap only";
#else
    // 64 MiB in 64 KiB blocks (under the mmap threshold: from the heap), every other one freed: holes
    // glibc keeps for reuse, resident, until they are handed back.
    constexpr size_t Block = 64 * 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < 1024; ++i) {
        auto* p = static_cast<char*>(std::malloc(Block));
        ASSERT_NE(p, nullptr);
        // An allocated block need not be resident until it is written to. Filling it brings its
        // pages in, so their return can show in the count.
        std::memset(p, i & 0xff, Block);
        blocks.push_back(p);
    }
    // Frees the 512 even blocks, 32 MiB in all. The odd ones stay between them, and block 1023 is
    // among those kept, so the holes neither merge into one range nor reach the last block.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        std::free(blocks[i]);
        blocks[i] = nullptr;
    }
    const long before = ResidentPages();
    Application::ReleaseFreeMemory();
    const long after = ResidentPages();
    // The entries freed above are null, on which free does nothing, so this releases just the odd
    // blocks.
    for (char* p : blocks) {
        std::free(p);
    }
    const long page = sysconf(_SC_PAGESIZE);
    // Asks for 24 of the 32 MiB freed, which leaves room for pages that a hole shares with a kept
    // block. With 4 KiB pages that is a drop of 6144 pages.
    EXPECT_GE((before - after) * page, 24L * 1024 * 1024) << "resident pages " << before << " -> " << after;
#endif
}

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
    // Six of the eight cases are refused, with one warning for each; the two accepted addresses
    // must add none.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "OpenURL: refused"), 6u);
    // The xdg-open test below needs an opener that really starts, which the headless platform
    // would replace with a log line.
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
}

namespace {
// Waits for `done`, which an opener process brings about in its own time: however busy the machine, it
// comes. The two-minute cap only turns a hang into a failure with a message before ctest's time-out.
template <typename Done>
bool WaitFor(Done done) {
    for (int i = 0; i < 12000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asks once more after the loop, so a condition that came true during the last sleep still
    // counts. The predicate must therefore bear being called repeatedly.
    return done();
}
}  // namespace

// A stand-in xdg-open on PATH notes its process id and its first argument.
TEST(ApplicationTest, OpenUrlGivesTheAddressToXdgOpenAsOneArgumentAndReapsIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("pd_openurl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path opener = dir / "xdg-open";
    // The process id goes to a temporary name and is renamed last. Once xdg-open.pid exists, it is
    // complete and so are the argument and environment files. The stream is a temporary, so the
    // script is closed before anything runs it.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\nenv > \"$0.env\"\necho $$ > "
                             "\"$0.tmp\"\nmv \"$0.tmp\" \"$0.pid\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    ::setenv("PD_PUBLISHER_ANDROID_APP_KEY", "secret-key", 1);  // the game's settings stay with the game

    // The &, $( ) and ; would split or run parts of the address if it passed through a shell.
    // Arriving unchanged shows that it went as a single argument.
    const std::string url = "https://example.com/rate?id=1&next=$(touch%20x);echo";
    EXPECT_TRUE(Application::OpenURL(url));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "xdg-open.pid"); }));
    std::stringstream arg;
    arg << std::ifstream(dir / "xdg-open.arg").rdbuf();
    EXPECT_EQ(arg.str(), url);
    std::stringstream env;
    env << std::ifstream(dir / "xdg-open.env").rdbuf();
    EXPECT_EQ(env.str().find("PD_PUBLISHER_ANDROID_APP_KEY"), std::string::npos) << env.str();
    // The opener must see the changed PATH, with the test's directory still in front.
    EXPECT_NE(env.str().find("PATH=" + dir.string() + ":"), std::string::npos) << env.str();
    ::unsetenv("PD_PUBLISHER_ANDROID_APP_KEY");
    int pid = 0;
    std::ifstream(dir / "xdg-open.pid") >> pid;
    ASSERT_GT(pid, 0);
    // Once it has exited and been waited for, its /proc entry goes (a zombie keeps it).
    EXPECT_TRUE(WaitFor([&] { return !fs::exists("/proc/" + std::to_string(pid)); })) << "process " << pid;

    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
}

// The opener's environment keeps what reaches the desktop and nothing else.
TEST(ApplicationTest, TheOpenerGetsOnlyTheDesktopsPartOfTheEnvironment) {
    // Shaped like environ, with a null pointer at the end. PATHX checks that names match whole and
    // not by their beginning, XDG_ that a prefix alone is not enough, and NOEQUALS that an entry
    // without a value is dropped.
    const char* environment[] = {"PATH=/usr/bin",
                                 "HOME=/home/player",
                                 "DISPLAY=:0",
                                 "WAYLAND_DISPLAY=wayland-0",
                                 "XDG_RUNTIME_DIR=/run/user/1000",
                                 "XDG_CURRENT_DESKTOP=GNOME",
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                                 "LANG=de_DE.UTF-8",
                                 "LC_ALL=de_DE.UTF-8",
                                 "PD_PUBLISHER_ANDROID_APP_KEY=secret",
                                 "PD_PUBLISHER_SDK_KEY=secret",
                                 "AWS_SECRET_ACCESS_KEY=secret",
                                 "LD_PRELOAD=/tmp/evil.so",
                                 "PATHX=/tmp",
                                 "XDG_=empty name after the prefix",
                                 "NOEQUALS",
                                 nullptr};
    // Comparing vectors also fixes the order: kept entries come out in the order they went in.
    EXPECT_EQ(Application::OpenerEnvironment(environment),
              (std::vector<std::string>{"PATH=/usr/bin", "HOME=/home/player", "DISPLAY=:0",
                                        "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000",
                                        "XDG_CURRENT_DESKTOP=GNOME",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                                        "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"}));
    EXPECT_TRUE(Application::OpenerEnvironment(nullptr).empty());
}

TEST(ApplicationTest, QuitIsRequestedThenReset) {
    EXPECT_FALSE(Application::isQuitting());
    Application::Quit(3);
    EXPECT_TRUE(Application::isQuitting());
    EXPECT_EQ(Application::exitCode(), 3);
    Application::ResetQuit();
    EXPECT_FALSE(Application::isQuitting());
}
