/*
 * Connects the engine to the system it runs on: quitting, returning heap memory, vibration,
 * downloads and opening web addresses. Most calls have a browser branch and a native one, chosen
 * when compiling. Opening an address is the longest path: the text is checked, headless runs stop
 * at a log line, and otherwise the browser or a child process with a reduced environment takes
 * over.
 */
#include "engine/platform/Application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebBrowser.h"
#endif

// POSIX leaves this declaration to the program.
extern char** environ;

namespace Engine {

// Both calls forward to Time, which holds the only copy of the rate, so the two classes cannot
// disagree.
int Application::targetFrameRate() { return Time::targetFrameRate(); }
void Application::SetTargetFrameRate(int fps) { Time::SetTargetFrameRate(fps); }

void Application::ReleaseFreeMemory() {
#if defined(__GLIBC__)
    // The argument is the slack to keep at the top of the heap: none.
    malloc_trim(0);
#endif
}

void Application::Quit(int exitCode) {
    // Nothing stops here: the request stays set until ResetQuit(), and a later call replaces the
    // exit code.
    s_quit = true;
    s_exitCode = exitCode;
}

namespace {
bool IsWebAddress(const std::string& url) {
    auto starts = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    if (!starts("https://") && !starts("http://")) {
        return false;
    }
    for (unsigned char c : url) {
        // This also refuses an embedded null, so c_str() later passes on the whole address. Bytes
        // from 0x80 up are let through.
        if (c < 0x21 || c == 0x7f) {
            return false;  // spaces and control characters have no place in an encoded address
        }
    }
    return true;
}
}  // namespace

std::vector<std::string> Application::OpenerEnvironment(const char* const* environment) {
    static constexpr std::string_view Names[] = {"PATH",
                                                 "HOME",
                                                 "USER",
                                                 "LOGNAME",
                                                 "TMPDIR",
                                                 "DISPLAY",
                                                 "WAYLAND_DISPLAY",
                                                 "XAUTHORITY",
                                                 "DBUS_SESSION_BUS_ADDRESS",
                                                 "LANG",
                                                 "LANGUAGE",
                                                 "BROWSER",
                                                 "DESKTOP_SESSION",
                                                 "KDE_FULL_SESSION",
                                                 "KDE_SESSION_VERSION",
                                                 "GNOME_DESKTOP_SESSION_ID"};
    static constexpr std::string_view Prefixes[] = {"XDG_", "LC_"};
    std::vector<std::string> kept;
    // A null `environment` gives an empty list, as does one that starts with its closing null.
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = text.substr(0, equals);
        const bool listed = std::find(std::begin(Names), std::end(Names), name) != std::end(Names);
        // The name must be longer than the prefix: "LC_ALL=C" is kept, a bare "XDG_=1" is not.
        // Listed names must match whole, so "PATHS=x" is dropped although it starts with "PATH".
        const bool prefixed = std::any_of(
            std::begin(Prefixes), std::end(Prefixes),
            [&](std::string_view prefix) { return name.size() > prefix.size() && name.starts_with(prefix); });
        if (listed || prefixed) {
            // The whole entry is copied, value included, so the result does not depend on
            // `environment` staying alive.
            kept.emplace_back(text);
        }
    }
    return kept;
}

void Application::Vibrate([[maybe_unused]] int milliseconds) {
#ifdef __EMSCRIPTEN__
    Web::Vibrate(milliseconds);
#endif
}

bool Application::OfferDownload([[maybe_unused]] const std::string& name, [[maybe_unused]] const std::string& file) {
#ifdef __EMSCRIPTEN__
    return Web::OfferDownload(name, file);
#else
    return false;
#endif
}

bool Application::OpenURL(const std::string& url) {
    // Comes before the headless branch, so a headless run refuses the same addresses as a real
    // one.
    if (!IsWebAddress(url)) {
        Log::Warning("OpenURL: refused \"" + url + "\" (only http and https addresses are opened)");
        return false;
    }
    if (isHeadless()) {
        Log::Info("OpenURL (headless, not opened): " + url);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // The browser opens it in a new tab; there are no processes to start in a page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    return true;
#else
    // The address is one argument of xdg-open: no shell sees it.
    char arg0[] = "xdg-open";
    // argv takes pointers to mutable characters, which `url` cannot give; data() ends in a null.
    std::string copy = url;
    char* argv[] = {arg0, copy.data(), nullptr};
    // Only what a desktop opener needs: the child must not see the game's own settings and keys.
    std::vector<std::string> environment = OpenerEnvironment(environ);
    // These pointers lead into the strings of `environment`, so that list must stay unchanged and
    // alive until the spawn call has returned.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The result is an error number, with 0 for success, and errno is not used. Success means that
    // the child was started, not that a browser showed the page.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, envp.data()) != 0) {
        Log::Warning("OpenURL: could not start xdg-open for " + url);
        return false;
    }
    // xdg-open hands over to the browser and exits; a thread of its own waits for that, so the frame does
    // not and no finished child is left behind as a zombie.
    std::thread([pid] {
        // `pid` is captured by value because the detached thread can outlive this call. The status
        // is collected but not looked at.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

}  // namespace Engine
