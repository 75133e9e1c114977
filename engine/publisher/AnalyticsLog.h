#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine::Publisher {

// An append-only file of one JSON object per line (analytics.jsonl). The file is opened on the first
// line and every line is flushed at once, so a crash loses nothing already reported. A file that cannot
// be opened or written is reported once as a warning; later lines are still tried, silently, and the game
// goes on either way.
class AnalyticsLog {
public:
    static constexpr std::string_view FileName = "analytics.jsonl";

    explicit AnalyticsLog(std::filesystem::path path);
    ~AnalyticsLog();
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    // Appends `entry` in its compact form and a newline. False when the line did not reach the file.
    bool Append(const nlohmann::ordered_json& entry);
    // Appends `line` (an entry already in its compact form) and a newline, with no allocation once the
    // file is open: the level events are written so, from the middle of play.
    bool AppendLine(std::string_view line);

    const std::filesystem::path& Path() const { return _path; }
    bool Failing() const { return _warned; }

private:
    void WarnOnce(std::string_view what);

    std::filesystem::path _path;
    std::FILE* _file = nullptr;
    bool _warned = false;
};

}  // namespace Engine::Publisher
