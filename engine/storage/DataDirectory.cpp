#include "engine/storage/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $HOME, else the account's home from the password database (HOME is unset under some launchers).
std::string HomeDirectory() {
    if (std::string home = Environment("HOME"); !home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::string ResolveDataDirectory(const std::string& overrideDir, const std::string& appFolderName) {
    if (!overrideDir.empty()) {
        return overrideDir;
    }
    // Relative values are invalid by the XDG rules and would depend on the working directory.
    if (const fs::path xdg = Environment("XDG_DATA_HOME"); xdg.is_absolute()) {
        return (xdg / appFolderName).string();
    }
    if (const std::string home = HomeDirectory(); !home.empty()) {
        return (fs::path(home) / ".local" / "share" / appFolderName).string();
    }
    // No home at all: somewhere writable beats failing to start, but the player should know.
    std::error_code ec;
    const fs::path fallback = fs::temp_directory_path(ec) / appFolderName;
    Log::Warning("Data directory: neither XDG_DATA_HOME nor a home directory is known; using '" +
                 fallback.string() + "', which may not survive a reboot");
    return fallback.string();
}

}  // namespace Engine
