#include "engine/platform/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

extern char** environ;

namespace Engine {

int Application::targetFrameRate() { return Time::targetFrameRate(); }
void Application::SetTargetFrameRate(int fps) { Time::SetTargetFrameRate(fps); }

void Application::Quit(int exitCode) {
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
        if (c < 0x21 || c == 0x7f) {
            return false;  // spaces and control characters have no place in an encoded address
        }
    }
    return true;
}
}  // namespace

bool Application::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("OpenURL: refused \"" + url + "\" (only http and https addresses are opened)");
        return false;
    }
    if (isHeadless()) {
        Log::Info("OpenURL (headless, not opened): " + url);
        return true;
    }
    // The address is one argument of xdg-open: no shell sees it.
    char arg0[] = "xdg-open";
    std::string copy = url;
    char* argv[] = {arg0, copy.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("OpenURL: could not start xdg-open for " + url);
        return false;
    }
    // xdg-open hands over to the browser and exits; a thread of its own waits for that, so the frame does
    // not and no finished child is left behind as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace Engine
