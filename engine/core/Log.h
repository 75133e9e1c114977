#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The engine log. Lines go to stderr (from the minimum level up) and to any capture that is open,
// so tests can assert on warnings without scraping stderr.
class Log {
public:
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Lines below this level are not printed (captures still see every line).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();

    static const char* LevelName(LogLevel level);
};

struct LogLine {
    LogLevel level;
    std::string message;
};

// While alive, records every log line. With `silence`, nothing reaches stderr meanwhile.
class LogCapture {
public:
    explicit LogCapture(bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return _lines; }
    // Lines at this level whose text contains `fragment`.
    size_t Count(LogLevel level, std::string_view fragment = {}) const;
    bool Contains(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    friend class Log;
    std::vector<LogLine> _lines;
    bool _silence;
    LogCapture* _previous;
};

}  // namespace Engine
