/*
 * Reads a file into bytes, parses them as JSON under a nesting limit, and renders short excerpts
 * for messages. Text is parsed in a single pass: the parser hands events to a builder that grows
 * the tree, and the builder ends the parse by returning false. Parse then looks at what the
 * builder recorded to choose the message, and only then scans the text again to turn a byte
 * position into a line and column. Previews stop walking once they have enough text.
 */
#include "engine/core/JsonFile.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

namespace Engine {

namespace {

using nlohmann::json;

// "line L, column C" of the character at 1-based `position` (one past the end for the end of the text); a
// newline is the last character of its line.
std::string Where(std::string_view text, size_t position) {
    // Position 0 would wrap in the subtraction below, so it counts as the first character.
    position = std::max<size_t>(position, 1);
    const std::string_view before = text.substr(0, std::min(position - 1, text.size()));
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t newline = before.rfind('\n');
    const size_t column = newline == before.npos ? position : position - 1 - newline;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// 1-based position of the opening bracket that goes deeper than MaxDepth.
size_t TooDeepAt(std::string_view text) {
    // Brackets inside strings must not count, so quotes and backslash escapes are tracked. The
    // builder refuses the same bracket, the 65th one open at once, which keeps the reported place
    // in step with the refusal.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > JsonFile::MaxDepth) {
                return i + 1;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// The parser's explanation without its tag, its own position and the text it last read (which can be long,
// or a secret).
std::string Explanation(std::string what) {
    if (what.starts_with("[json.")) {
        if (const size_t tagEnd = what.find("] "); tagEnd != what.npos) {
            what.erase(0, tagEnd + 2);
        }
    }
    if (what.starts_with("parse error")) {
        if (const size_t colon = what.find(": "); colon != what.npos) {
            what.erase(0, colon + 2);
        }
    }
    // Only the quoted token goes; a following "; expected ..." clause is kept because it tells
    // what the parser wanted.
    if (const size_t lastRead = what.find("; last read: '"); lastRead != what.npos) {
        const size_t expected = what.find("; expected ", lastRead);
        what.erase(lastRead, expected == what.npos ? what.npos : expected - lastRead);
    }
    return what;
}

// Builds the value as nlohmann's own parser does, refusing containers nested deeper than MaxDepth.
class BoundedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(number_integer_t value) { return Add(value); }
    bool number_unsigned(number_unsigned_t value) { return Add(value); }
    bool number_float(number_float_t value, const string_t&) { return Add(value); }
    bool string(string_t& value) { return Add(std::move(value)); }
    bool binary(binary_t& value) { return Add(json::binary(std::move(value))); }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool key(string_t& name) {
        _key = std::move(name);
        return true;
    }
    bool end_object() {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_array() {
        _open.pop_back();
        return true;
    }

    // Returning false ends the parse. The id is kept so that Parse can tell a number out of range
    // from a syntax error.
    bool parse_error(std::size_t position, const std::string& lastToken, const json::exception& error) {
        _errorAt = position;
        _errorToken = lastToken;
        _errorId = error.id;
        _error = Explanation(error.what());
        return false;
    }

    json& root() { return _root; }
    bool tooDeep() const { return _tooDeep; }
    bool failed() const { return !_error.empty(); }
    size_t errorAt() const { return _errorAt; }
    int errorId() const { return _errorId; }
    const std::string& errorToken() const { return _errorToken; }
    const std::string& error() const { return _error; }

private:
    // Puts the value in the innermost open container, or at the root when none is open, and
    // returns its address. Those addresses stay good while in _open: only the innermost container
    // grows, so an array that reallocates has no open child to move.
    json* Place(json value) {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        json& parent = *_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated key finds the existing slot, so the last value wins. One _key is enough for
        // all levels, since a nested object is placed here before its own keys overwrite it.
        json& slot = parent[_key];
        slot = std::move(value);
        return &slot;
    }
    bool Add(json value) {
        Place(std::move(value));
        return true;
    }
    bool Open(json container) {
        // Checked before pushing: 64 containers may be open, and the next is refused. No
        // parse_error call follows this refusal, so _tooDeep is the only record of it.
        if (_open.size() >= static_cast<size_t>(JsonFile::MaxDepth)) {
            _tooDeep = true;
            return false;
        }
        _open.push_back(Place(std::move(container)));
        return true;
    }

    json _root;
    std::vector<json*> _open;  // the containers not yet closed, innermost last
    std::string _key;
    bool _tooDeep = false;
    size_t _errorAt = 0;
    int _errorId = 0;
    std::string _errorToken;
    std::string _error;
};

// `text` quoted as JSON, cut to about `limit` bytes on a character boundary.
std::string QuoteCut(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        // The replace handler substitutes invalid UTF-8, where the default would throw while a
        // message is being built.
        return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    size_t end = limit;
    // In UTF-8, continuation bytes look like 10xxxxxx. If the first byte to be dropped is one,
    // back up to its lead byte: with limit 40 and a two-byte character at bytes 39 and 40, the cut
    // lands at 39.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return json(text.substr(0, end)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Compact JSON of `value` until `out` is longer than `limit`; each level adds a bracket, so the walk is as
// shallow as the preview is short.
void AppendPreview(const json& value, std::string& out, size_t limit) {
    if (out.size() > limit) {
        return;
    }
    switch (value.type()) {
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& element : value) {
                if (out.size() > limit) {
                    break;
                }
                if (!first) {
                    out += ',';
                }
                first = false;
                AppendPreview(element, out, limit);
            }
            // Added even after an early stop; the text is then already past the limit, so Preview
            // cuts this bracket off.
            out += ']';
            return;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (out.size() > limit) {
                    break;
                }
                if (!first) {
                    out += ',';
                }
                first = false;
                out += QuoteCut(key, limit) + ':';
                AppendPreview(element, out, limit);
            }
            out += '}';
            return;
        }
        case json::value_t::string:
            out += QuoteCut(value.get_ref<const std::string&>(), limit);
            return;
        default:
            out += value.dump();
            return;
    }
}

}  // namespace

// The base class is initialised first, so what() is built from both strings before they are moved
// into the members. The stored file name keeps its line breaks.
JsonFileError::JsonFileError(std::string file, std::string reason)
    : std::runtime_error(JsonFile::OneLine(file + ": " + reason)),
      _file(std::move(file)),
      _reason(JsonFile::OneLine(std::move(reason))) {}

// Replaces one character for one, so the length stays the same and a CRLF becomes two spaces.
std::string JsonFile::OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string JsonFile::ReadBytes(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // Tested before the error code, which may also be set for a missing file and would give the
    // vaguer message.
    if (status.type() == fs::file_type::not_found) {
        throw JsonFileError(file.string(), "no such file");
    }
    if (error) {
        throw JsonFileError(file.string(), "cannot read the file (" + error.message() + ")");
    }
    if (!fs::is_regular_file(status)) {
        throw JsonFileError(file.string(), "not a regular file");
    }
    std::string bytes;
    try {
        std::ifstream in(file, std::ios::binary);
        char chunk[1 << 16];
        // A short final read fails yet still delivers bytes, hence gcount. For 70000 bytes the
        // reads give 65536, then 4464, then 0, which ends the loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            bytes.append(chunk, static_cast<size_t>(in.gcount()));
        }
        // A file that could not be opened never reaches end of file, so it is caught here too. An
        // empty file does reach it and gives an empty string.
        if (in.bad() || !in.eof()) {
            throw JsonFileError(file.string(), "cannot read the file");
        }
    } catch (const std::ios_base::failure&) {
        throw JsonFileError(file.string(), "cannot read the file");
    }
    return bytes;
}

nlohmann::json JsonFile::Read(const std::filesystem::path& file) {
    return Parse(ReadBytes(file), file.string());
}

nlohmann::json JsonFile::Parse(std::string_view text, std::string_view source) {
    BoundedBuilder builder;
    if (json::sax_parse(text, &builder)) {
        // root() returns a reference, so without the move the whole tree would be copied.
        return std::move(builder.root());
    }
    if (builder.tooDeep()) {
        throw JsonFileError(std::string(source), "nested deeper than " + std::to_string(MaxDepth) + " levels at " +
                                                     Where(text, TooDeepAt(text)));
    }
    // 406: a number beyond a double; the position points past it.
    if (builder.errorId() == 406) {
        // Steps back from the end of the number to its first character: in "[1e999]" the position
        // is 6 and the token has 5 characters, so the start is 6 - 5 + 1 = 2. The min keeps the
        // unsigned subtraction from wrapping.
        const size_t start = builder.errorAt() - std::min(builder.errorAt(), builder.errorToken().size()) + 1;
        std::string number = builder.errorToken();
        if (number.size() > PreviewLength) {
            number = number.substr(0, PreviewLength) + "...";
        }
        throw JsonFileError(std::string(source),
                            "number out of range at " + Where(text, start) + ": " + number + " does not fit a double");
    }
    throw JsonFileError(std::string(source),
                        "malformed JSON: parse error at " + Where(text, builder.errorAt()) + ": " + builder.error());
}

std::string JsonFile::Preview(const nlohmann::json& value) {
    std::string out;
    AppendPreview(value, out, PreviewLength);
    // AppendPreview stops only once it is past the limit, so a longer text means something was
    // cut. The dots come on top of PreviewLength, giving at most 43 bytes.
    if (out.size() > PreviewLength) {
        size_t end = PreviewLength;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) {
            --end;
        }
        out.resize(end);
        out += "...";
    }
    return out;
}

}  // namespace Engine
