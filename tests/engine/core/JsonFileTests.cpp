/*
 * Checks that bad JSON text is refused with one line naming the file and the position, and that
 * good text gives the same value as nlohmann's own parser. The helpers turn each outcome into a
 * string, either the message of the JsonFileError or a fixed word for success, so one comparison
 * covers both. The tests that read from disk work in a directory made before each test and removed
 * after it.
 */
#include "engine/core/JsonFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Engine::JsonFile;
using Engine::JsonFileError;
using nlohmann::json;
using ::testing::HasSubstr;

std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// A value nested `depth` arrays deep, built without copies (a copy of it would recurse).
json DeepValue(int depth) {
    json value = json::array();
    // One array exists before the loop, so it starts at 1: depth 3 wraps [] twice into [[[]]], and
    // depth 0 still gives [].
    for (int i = 1; i < depth; ++i) {
        json outer = json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

std::string ParseError(const std::string& text) {
    try {
        JsonFile::Parse(text, "a.json");
    } catch (const JsonFileError& e) {
        EXPECT_EQ(e.file(), "a.json");
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        return e.what();
    }
    // Accepted text gives this word. It lacks the "a.json: " that starts the expected refusals, so
    // it cannot pass for one.
    return "parsed";
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string message;  // all of what() after "a.json: "
};

// gtest finds this by argument-dependent lookup and prints a failing case by its name; without it
// the raw bytes of the struct would be shown.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RefusedText, IsOneLineWithThePosition) {
    EXPECT_EQ(ParseError(GetParam().text), "a.json: " + GetParam().message);
}

// In OneLevelTooDeep the object and its array are levels 1 and 2, and the brackets inside the
// string do not count. The 63 nested arrays start at column 14, so the last of them opens level 65
// at column 14 + 62 = 76.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    ::testing::Values(
        ParseCase{"NumberBeyondADouble", "{\n  \"a\": 1e400\n}",
                  "number out of range at line 2, column 8: 1e400 does not fit a double"},
        ParseCase{"NegativeNumberBeyondADouble", "[-1e400]",
                  "number out of range at line 1, column 2: -1e400 does not fit a double"},
        ParseCase{"HundredThousandOpenings", std::string(100000, '['),
                  "nested deeper than 64 levels at line 1, column 65"},
        ParseCase{"OneLevelTooDeep", "{\"a\": [\"[[\", " + Nested(JsonFile::MaxDepth - 1) + "]}",
                  "nested deeper than 64 levels at line 1, column 76"},
        // The parser's "last read" would repeat the text at the fault: a key in a publisher file.
        ParseCase{"SyntaxErrorWithoutTheTextRead", "{\"key\": \"s3cr3t\n\"}",
                  "malformed JSON: parse error at line 1, column 16: syntax error while parsing value - invalid "
                  "string: control character U+000A (LF) must be escaped to \\u000A or \\n"},
        ParseCase{"EmptyText", "", "malformed JSON: parse error at line 1, column 1: syntax error while parsing "
                                   "value - unexpected end of input; expected '[', '{', or a literal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFileParse, KeepsValuesAsTheLibraryParsesThem) {
    const std::string text = R"({"n": 1, "u": 18446744073709551615, "f": 0.5, "s": "\u00e9", "l": [true, null],
                                 "o": {"a": {}}, "n": 2})";
    EXPECT_EQ(JsonFile::Parse(text, "a.json"), json::parse(text));
    EXPECT_EQ(JsonFile::Parse(Nested(JsonFile::MaxDepth), "a.json"), json::parse(Nested(JsonFile::MaxDepth)));
}

TEST(JsonFilePreview, ShowsShortValuesWholeAndCutsLongOrDeepOnes) {
    EXPECT_EQ(JsonFile::Preview(json::parse(R"([0.5, {"a": "b"}, null])")), R"([0.5,{"a":"b"},null])");
    // The opening quote takes one of the 40 characters kept, which leaves 39 of the 1000.
    EXPECT_EQ(JsonFile::Preview(std::string(1000, 'x')), "\"" + std::string(39, 'x') + "...");
    EXPECT_EQ(JsonFile::Preview(DeepValue(100000)), std::string(40, '[') + "...");
    // Cut between characters, not inside one.
    EXPECT_EQ(JsonFile::Preview(std::string(38, 'x') + "\xc3\xa9"), "\"" + std::string(38, 'x') + "...");
}

class JsonFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("pd-jsonfile-" + std::to_string(::getpid()));
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    std::string Refusal(const fs::path& file) {
        try {
            JsonFile::Read(file);
        } catch (const JsonFileError& e) {
            return e.what();
        }
        return "read";
    }

    fs::path _dir;
};

TEST_F(JsonFileRead, WantsARegularFile) {
    EXPECT_EQ(Refusal(_dir / "absent.json"), (_dir / "absent.json").string() + ": no such file");
    fs::create_directory(_dir / "folder.json");
    EXPECT_EQ(Refusal(_dir / "folder.json"), (_dir / "folder.json").string() + ": not a regular file");
    std::ofstream(_dir / "empty.json").flush();
    EXPECT_THAT(Refusal(_dir / "empty.json"), HasSubstr("empty.json: malformed JSON: parse error at line 1"));
    // The temporary stream closes at the end of this statement, so the text is written before Read
    // opens the file.
    std::ofstream(_dir / "good.json") << R"({"a": [1, 2]})";
    EXPECT_EQ(JsonFile::Read(_dir / "good.json"), json::parse(R"({"a": [1, 2]})"));
}

}  // namespace
