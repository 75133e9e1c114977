#include "engine/publisher/AnalyticsLog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebBrowser.h"
#endif

namespace Engine::Publisher {

AnalyticsLog::AnalyticsLog(std::filesystem::path path) : _path(std::move(path)) {}

AnalyticsLog::~AnalyticsLog() {
    if (_file != nullptr) {
        std::fclose(_file);
    }
}

bool AnalyticsLog::Append(const nlohmann::ordered_json& entry) { return AppendLine(entry.dump()); }

bool AnalyticsLog::AppendLine(std::string_view line) {
#ifdef __EMSCRIPTEN__
    // The page's file system goes with the tab: the console and the page's ring of recent lines (in the
    // browser's storage) are where they can be read.
    Web::RecordAnalytics(std::string(line));
#endif
    if (_file == nullptr) {
        // Append mode: earlier runs' lines stay, and every write lands at the end.
        _file = std::fopen(_path.string().c_str(), "ab");
        if (_file == nullptr) {
            WarnOnce(std::string("cannot open it: ") + std::strerror(errno));
            return false;
        }
    }
    const bool written =
        std::fwrite(line.data(), 1, line.size(), _file) == line.size() && std::fputc('\n', _file) != EOF;
    if (!written || std::fflush(_file) != 0) {
        WarnOnce(std::string("cannot write to it: ") + std::strerror(errno));
        // Reopened for the next line: the failure may pass (a full disk that was cleared).
        std::fclose(_file);
        _file = nullptr;
        return false;
    }
    return true;
}

void AnalyticsLog::WarnOnce(std::string_view what) {
    if (_warned) {
        return;
    }
    _warned = true;
    Log::Warning("analytics: " + _path.string() + ": " + std::string(what) +
                 "; analytics are not recorded, the game goes on");
}

}  // namespace Engine::Publisher
