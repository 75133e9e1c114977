#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

// A file that cannot be read or parsed. what() is one line, "<file>: <reason>"; loaders rethrow it as
// their own error type so that a bad asset stays a bad asset.
class JsonFileError : public std::runtime_error {
public:
    JsonFileError(std::string file, std::string reason);

    const std::string& file() const { return _file; }
    const std::string& reason() const { return _reason; }

private:
    std::string _file;
    std::string _reason;
};

// The one way assets are read from disk: the file must be a regular file (a folder or a device is refused
// by name, not by a stream error), and JSON is parsed with a bound on nesting, so that a hostile file is
// refused with a message instead of exhausting the stack of whoever walks the value later. Numbers beyond
// a double and syntax errors come back with their line and column.
class JsonFile {
public:
    // Deeper than any asset needs; shallow enough for recursive walks of the value.
    static constexpr int MaxDepth = 64;
    // Longest preview of a value in a message.
    static constexpr size_t PreviewLength = 40;

    // The bytes of `file`. Throws JsonFileError: "no such file", "not a regular file", "cannot read the file".
    static std::string ReadBytes(const std::filesystem::path& file);

    // ReadBytes, then Parse.
    static nlohmann::json Read(const std::filesystem::path& file);

    // `source` names the text in messages. Throws JsonFileError: "malformed JSON: parse error at line L,
    // column C: ...", "number out of range at line L, column C: ...", "nested deeper than 64 levels at ...".
    static nlohmann::json Parse(std::string_view text, std::string_view source);

    // `text` with its line breaks made spaces: a load error is one line on stderr.
    static std::string OneLine(std::string text);

    // A value for a message: compact JSON cut to PreviewLength characters ("..." when cut). Never walks
    // more of the value than it shows.
    static std::string Preview(const nlohmann::json& value);
};

}  // namespace Engine
