/*
 * Parses .shader text line by line, then fills in what the passes left out. Run feeds each line to
 * Line, which handles a directive, appends to the open code block or rejects stray text.
 * Directives write to the file's defaults until the first @pass and to the newest pass after it;
 * Finish then supplies default stage code and checks that every pass has both stages. A Parser
 * serves a single Run, and errors leave it as a ShaderError thrown by Fail.
 */
#include "engine/render/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/render/ShaderError.h"

namespace Engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for most negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trim(std::string_view s) {
    // Carriage returns count as blank, so directives are recognised in files with CRLF line ends
    // too.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) {
        out.push_back(std::move(w));
    }
    return out;
}

// Table names must be written in lower case, since only the word is lowered before the comparison:
// "SrcAlpha" is looked up as "srcalpha".
template <typename T, size_t N>
std::optional<T> Lookup(const std::pair<const char*, T> (&table)[N], std::string_view word) {
    std::string w = Lower(word);
    for (const auto& [name, value] : table) {
        if (w == name) {
            return value;
        }
    }
    return std::nullopt;
}

constexpr std::pair<const char*, BlendFactor> BlendFactors[] = {
    {"zero", BlendFactor::Zero},         {"one", BlendFactor::One},
    {"srccolor", BlendFactor::SrcColor}, {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
    {"dstcolor", BlendFactor::DstColor}, {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
    {"srcalpha", BlendFactor::SrcAlpha}, {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
    {"dstalpha", BlendFactor::DstAlpha}, {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha},
};
constexpr std::pair<const char*, BlendOp> BlendOps[] = {
    {"add", BlendOp::Add}, {"sub", BlendOp::Subtract}, {"revsub", BlendOp::ReverseSubtract},
    {"min", BlendOp::Min}, {"max", BlendOp::Max},
};
// "off" and "always" give the same value. Neither touches depthWrite, which has its own directive.
constexpr std::pair<const char*, CompareFunction> Compares[] = {
    {"off", CompareFunction::Always},        {"never", CompareFunction::Never},
    {"less", CompareFunction::Less},         {"equal", CompareFunction::Equal},
    {"lequal", CompareFunction::LessEqual},  {"greater", CompareFunction::Greater},
    {"notequal", CompareFunction::NotEqual}, {"gequal", CompareFunction::GreaterEqual},
    {"always", CompareFunction::Always},
};
constexpr std::pair<const char*, CullMode> Culls[] = {
    {"off", CullMode::Off}, {"back", CullMode::Back}, {"front", CullMode::Front}};
constexpr std::pair<const char*, bool> Switches[] = {{"on", true}, {"off", false}};

class Parser {
public:
    // Text and origin are referenced, not copied, so both must outlive the parser; Parse creates
    // and runs it within one expression.
    Parser(std::string_view text, const std::string& origin) : _text(text), _origin(origin) {}

    ShaderSource Run() {
        int lineNumber = 0;
        size_t pos = 0;
        while (pos <= _text.size()) {
            size_t end = _text.find('\n', pos);
            if (end == std::string_view::npos) {
                end = _text.size();
            }
            ++lineNumber;
            Line(_text.substr(pos, end - pos), lineNumber);
            pos = end + 1;
        }
        return Finish();
    }

private:
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw ShaderError(_origin + ":" + std::to_string(line) + ": " + what);
    }

    void Line(std::string_view raw, int n) {
        std::string_view line = Trim(raw);
        if (!line.empty() && line.front() == '@') {
            // Closing the block first matters twice: the directive ends the code above it, and
            // _code may point into _passes, which @pass can reallocate.
            _code = nullptr;
            Directive(line.substr(1), n);
            return;
        }
        if (_code != nullptr) {
            // The raw line is kept, blank lines and comments included, so that lines in the block
            // keep matching lines in the file.
            _code->text.append(raw);
            _code->text.push_back('\n');
            return;
        }
        if (!line.empty() && !line.starts_with("//")) {
            Fail(n, "GLSL outside a @vertex, @fragment or @common block");
        }
    }

    void Directive(std::string_view body, int n) {
        std::vector<std::string> words = Words(body);
        if (words.empty()) {
            Fail(n, "empty directive");
        }
        std::string keyword = Lower(words[0]);
        std::vector<std::string> args(words.begin() + 1, words.end());
        // Picked before the directive runs. For @pass it is the preceding target, and the
        // reference must not be used after the push_back there.
        ShaderPassSource& target = _passes.empty() ? _defaults : _passes.back();
        RenderState& state = target.state;

        if (keyword == "pass") {
            if (args.size() > 1) {
                Fail(n, "@pass takes at most one name");
            }
            // The defaults' state and tags are final by now, since later directives go to a pass.
            // The stage code is cleared so that the pass can give its own without tripping the
            // duplicate check in Code; Finish puts the default back where it did not.
            ShaderPassSource pass = _defaults;
            pass.name = args.empty() ? std::string() : args[0];
            pass.vertex = {};
            pass.fragment = {};
            pass.line = n;
            _passes.push_back(std::move(pass));
        } else if (keyword == "common") {
            if (!_passes.empty()) {
                Fail(n, "@common belongs before the first @pass");
            }
            Code(_common, args, n);
        } else if (keyword == "vertex") {
            Code(target.vertex, args, n);
        } else if (keyword == "fragment") {
            Code(target.fragment, args, n);
        } else if (keyword == "tags") {
            // Replaces the inherited tags rather than adding to them; a bare @tags clears them.
            target.tags = args;
        } else if (keyword == "blend") {
            if (args.size() == 1 && Lower(args[0]) == "off") {
                // Only the switch changes; factors set earlier stay in the state.
                state.blend = false;
            } else if (args.size() == 2 || args.size() == 4) {
                state.blend = true;
                state.srcColor = Factor(args[0], n);
                state.dstColor = Factor(args[1], n);
                // Two factors serve colour and alpha alike: "@blend SrcAlpha OneMinusSrcAlpha"
                // also sets srcAlpha to SrcAlpha and dstAlpha to OneMinusSrcAlpha.
                state.srcAlpha = args.size() == 4 ? Factor(args[2], n) : state.srcColor;
                state.dstAlpha = args.size() == 4 ? Factor(args[3], n) : state.dstColor;
            } else {
                Fail(n, "@blend takes 'off', two factors or four factors");
            }
        } else if (keyword == "blendop") {
            state.blendOp = One(BlendOps, args, "@blendop", n);
        } else if (keyword == "ztest") {
            state.depthTest = One(Compares, args, "@ztest", n);
        } else if (keyword == "zwrite") {
            state.depthWrite = One(Switches, args, "@zwrite", n);
        } else if (keyword == "cull") {
            state.cull = One(Culls, args, "@cull", n);
        } else if (keyword == "colormask") {
            state.colorMask = Mask(args, n);
        } else {
            Fail(n, "unknown directive '@" + words[0] + "'");
        }
    }

    void Code(ShaderCode& code, const std::vector<std::string>& args, int n) {
        if (!args.empty()) {
            Fail(n, "code directives take no arguments");
        }
        // Judged by firstLine, not by the text, so even an empty block counts as given.
        if (code.given()) {
            Fail(n, "this block was already given");
        }
        // Line numbers start at 1, so this is at least 2 and cannot be the 0 that means not given.
        code.firstLine = n + 1;
        _code = &code;
    }

    BlendFactor Factor(const std::string& word, int n) const {
        if (auto f = Lookup(BlendFactors, word)) {
            return *f;
        }
        Fail(n, "unknown blend factor '" + word + "'");
    }

    template <typename T, size_t N>
    T One(const std::pair<const char*, T> (&table)[N], const std::vector<std::string>& args, const char* what,
          int n) const {
        if (args.size() != 1) {
            Fail(n, std::string(what) + " takes one value");
        }
        if (auto v = Lookup(table, args[0])) {
            return *v;
        }
        Fail(n, std::string(what) + ": unknown value '" + args[0] + "'");
    }

    uint8_t Mask(const std::vector<std::string>& args, int n) const {
        if (args.size() != 1) {
            Fail(n, "@colormask takes one value");
        }
        if (args[0] == "0") {
            return 0;
        }
        // Letters map to bits in the order r, g, b, a, starting at bit 0: "RB" gives 1 | 4 = 5.
        // Their order and repeats make no difference.
        uint8_t mask = 0;
        for (char c : Lower(args[0])) {
            size_t bit = std::string_view("rgba").find(c);
            if (bit == std::string_view::npos) {
                Fail(n, "@colormask: '" + args[0] + "' is not a subset of RGBA");
            }
            mask |= static_cast<uint8_t>(1u << bit);
        }
        return mask;
    }

    ShaderSource Finish() {
        ShaderSource out;
        out.common = _common;
        if (_passes.empty()) {
            // State and tags alone do not make a pass. A file with just one of the two stages gets
            // past this check and fails below for the other.
            if (!_defaults.vertex.given() && !_defaults.fragment.given()) {
                Fail(1, "no pass: the file has no @vertex or @fragment code");
            }
            _defaults.line = 1;
            _passes.push_back(_defaults);
        }
        for (size_t i = 0; i < _passes.size(); ++i) {
            ShaderPassSource& pass = _passes[i];
            if (!pass.vertex.given()) {
                // Copied with its firstLine, so errors in default code point at the default block
                // and not at the pass.
                pass.vertex = _defaults.vertex;
            }
            if (!pass.fragment.given()) {
                pass.fragment = _defaults.fragment;
            }
            std::string label = pass.name.empty() ? "pass " + std::to_string(i) : "pass '" + pass.name + "'";
            if (!pass.vertex.given()) {
                Fail(pass.line, label + " has no @vertex code (and the file gives no default)");
            }
            if (!pass.fragment.given()) {
                Fail(pass.line, label + " has no @fragment code (and the file gives no default)");
            }
        }
        out.passes = std::move(_passes);
        return out;
    }

    std::string_view _text;
    const std::string& _origin;
    ShaderCode _common;
    ShaderPassSource _defaults;
    std::vector<ShaderPassSource> _passes;
    ShaderCode* _code = nullptr;  // the block GLSL lines go to now
};

}  // namespace

ShaderSource ShaderSource::Parse(std::string_view text, const std::string& origin) {
    return Parser(text, origin).Run();
}

}  // namespace Engine
