/*
 * Sends each log line to every open capture and, unless one of them silences it, to stderr. Open
 * captures form a stack linked through _previous, with g_capture at the innermost, so they must be
 * destroyed in reverse order of creation.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace Engine {

namespace {
LogLevel g_minimumLevel = LogLevel::Info;
LogCapture* g_capture = nullptr;
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

void Log::Write(LogLevel level, std::string_view message) {
    bool silenced = false;
    // One silencing capture anywhere in the chain is enough, even if an inner one was opened
    // without silence.
    for (LogCapture* c = g_capture; c != nullptr; c = c->_previous) {
        c->_lines.push_back({level, std::string(message)});
        silenced = silenced || c->_silence;
    }
    if (!silenced && level >= g_minimumLevel) {
        // The explicit length is needed because a string_view need not be null-terminated.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    }
}

void Log::SetMinimumLevel(LogLevel level) { g_minimumLevel = level; }
LogLevel Log::MinimumLevel() { return g_minimumLevel; }

LogCapture::LogCapture(bool silence) : _silence(silence), _previous(g_capture) { g_capture = this; }

LogCapture::~LogCapture() {
    // Captures nest like scopes.
    g_capture = _previous;
}

size_t LogCapture::Count(LogLevel level, std::string_view fragment) const {
    size_t n = 0;
    for (const auto& line : _lines) {
        // An empty fragment is found at position 0 of any message, so the default counts every
        // line of the level.
        if (line.level == level && line.message.find(fragment) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : _lines) {
        if (line.message.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace Engine
