/*
 * Checks the text of an SVG before a renderer sees it and throws ImportError for content the
 * importer does not take or that would cost too much to draw. Scan walks the text once, checks
 * tags, attributes and stylesheets as they come, and records a list of elements with their
 * children, references, stretch and layers. Measure then treats that list as a graph and adds up
 * what the elements draw once references are followed. It has to run second, since a reference may
 * name an element that comes later and a late stylesheet can change the cost of earlier elements.
 * DecodeEntities is shared with the code that reads the root attributes.
 */
#include "tools/paint-import/SvgScreen.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "tools/paint-import/ImportError.h"

namespace Tools::PaintImport {

namespace {

// Elements a painting never needs and the library handles badly or expensively: text goes through the font
// stack, images and includes load other data, filters, patterns, markers and masks multiply the drawing work.
constexpr std::string_view RefusedElements =
    " text tspan textPath tref altGlyph altGlyphDef glyph glyphRef font font-face missing-glyph image feImage"
    " filter pattern marker mask foreignObject script include iframe video audio canvas ";

// Attributes and properties whose numbers are coordinates, sizes or scales.
constexpr std::string_view MeasuredNames =
    " x y width height cx cy r rx ry x1 y1 x2 y2 fx fy fr d points viewBox transform gradientTransform"
    " stroke-width stroke-dasharray stroke-dashoffset stroke-miterlimit font-size pathLength ";

// Whether `name` is one of the space-separated names of `list`.
bool Listed(std::string_view list, std::string_view name) {
    // The lists begin and end with a space, so the padded name matches whole words: "text" is not
    // found inside "textPath". A name holding a space is turned down, or "x y" would match across
    // two entries.
    return !name.empty() && name.find(' ') == std::string_view::npos &&
           list.find(" " + std::string(name) + " ") != std::string_view::npos;
}

// Bytes with the high bit set count as name characters, so a name with UTF-8 letters is read whole
// instead of being cut at its first such byte.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.' ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result is a view into the same text, so it lives no longer than that text. Text of nothing
// but whitespace gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Drops a namespace prefix, so svg:path is checked as path.
std::string_view LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

// The numbers of an SVG value in order ("M10-2.5e1.5" gives 10, -25, 0.5); a number too large for a double
// comes back as infinity.
std::vector<std::pair<double, std::string_view>> Numbers(std::string_view text) {
    std::vector<std::pair<double, std::string_view>> numbers;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const bool negative = text[i] == '-';
        size_t digits = (text[i] == '-' || text[i] == '+') ? i + 1 : i;
        // A number must go on with a digit or a point after its optional sign. This also keeps
        // from_chars away from words such as "inf" and "nan", which it would accept. The sign is
        // handled by hand because from_chars takes no leading '+'.
        if (digits >= text.size() ||
            !(std::isdigit(static_cast<unsigned char>(text[digits])) != 0 || text[digits] == '.')) {
            ++i;
            continue;
        }
        double value = 0.0;
        auto [end, ec] = std::from_chars(text.data() + digits, text.data() + text.size(), value);
        // A lone point passes the test above but is no number; step over it.
        if (end == text.data() + digits) {
            ++i;
            continue;
        }
        i = static_cast<size_t>(end - text.data());
        // from_chars leaves `value` untouched when the number is out of range, so the exponent's
        // sign decides: 1e-999 becomes 0 and 1e999 becomes infinity, which then fails the
        // magnitude limit.
        if (ec == std::errc::result_out_of_range) {
            // Too small to matter, or too large for any limit.
            const std::string_view written = text.substr(digits, i - digits);
            const size_t e = written.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < written.size() && written[e + 1] == '-';
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        }
        // The view covers the sign as well, so a message can quote the number as written.
        numbers.emplace_back(negative ? -value : value, text.substr(start, i - start));
    }
    return numbers;
}

// How far a transform list can stretch a shape: the product, over its functions, of a bound on each one's
// largest stretch. Translations and rotations keep sizes.
double TransformScale(std::string_view text) {
    double scale = 1.0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('(', i);
        if (open == std::string_view::npos) {
            break;
        }
        const size_t close = text.find(')', open);
        if (close == std::string_view::npos) {
            break;
        }
        // The name is whatever lies between the previous ')' and this '('. In "translate(5),
        // scale(2)" the second one is ", scale", which is why names are matched by their ending.
        const std::string_view name = Trim(text.substr(i, open - i));
        std::vector<double> args;
        for (const auto& [value, written] : Numbers(text.substr(open + 1, close - open - 1))) {
            args.push_back(value);
        }
        double factor = 1.0;
        if (name.ends_with("matrix") && args.size() >= 4) {
            // The larger absolute row sum of the 2 x 2 part; the last two arguments only move the
            // shape. This is an upper bound, not the exact stretch: a rotation by 45 degrees
            // written as a matrix gives about 1.41.
            factor = std::max(std::abs(args[0]) + std::abs(args[2]), std::abs(args[1]) + std::abs(args[3]));
        } else if (name.ends_with("scale") && !args.empty()) {
            // With one argument scale applies it to both axes.
            factor = std::max(std::abs(args[0]), std::abs(args.size() > 1 ? args[1] : args[0]));
        } else if ((name.ends_with("skewX") || name.ends_with("skewY")) && !args.empty()) {
            // The angle is in degrees: skewX(45) gives 1 + tan 45 = 2.
            factor = 1.0 + std::abs(std::tan(args[0] * 3.14159265358979323846 / 180.0));
        }
        // Shrinking counts as 1, so it cannot hide a stretch: "scale(0.01) scale(50)" gives 50,
        // not 0.5. The result is therefore at least 1.
        scale *= std::max(factor, 1.0);
        i = close + 1;
    }
    return scale;
}

// A node of the graph Measure walks. Elements name each other by their index in `_elements`, which
// stays valid when that vector grows, while pointers would not.
struct Element {
    std::string name;  // local name
    // -1 marks an element at the top level; Measure starts its walks from these.
    int parent = -1;
    std::vector<int> children;
    std::vector<std::string> references;  // ids this element draws: <use href>, clip-path
    double scale = 1.0;                   // its own transform's stretch
    bool layer = false;                   // drawn through a layer of its own (translucent, blended)
};

// The state of one screening. The path and the text are borrowed, so both must outlive the object,
// and nothing is reset after Run, so each document needs an object of its own.
class Screen {
public:
    Screen(const std::filesystem::path& file, std::string_view text) : _file(file), _text(text) {}

    void Run() {
        ScreenSvgSize(_file, _text.size());
        // These two bytes open every gzip stream.
        if (_text.size() >= 2 && static_cast<unsigned char>(_text[0]) == 0x1f &&
            static_cast<unsigned char>(_text[1]) == 0x8b) {
            Refuse("is compressed (svgz): decompress it first");
        }
        Scan();
        Measure();
    }

private:
    [[noreturn]] void Refuse(const std::string& reason) const {
        throw ImportError(_file.string() + ": " + reason);
    }

    [[noreturn]] void Malformed(const std::string& reason) const {
        Refuse("cannot be read as SVG: " + reason);
    }

    // `open` is the stack of elements whose end tag has not come yet, innermost last. Each pass
    // handles the construct at the next '<' and leaves `pos` just after it, so `pos` grows with
    // every pass.
    void Scan() {
        std::vector<int> open;
        size_t pos = 0;
        while (pos < _text.size()) {
            const size_t lt = _text.find('<', pos);
            // Text directly inside a style element is collected piece by piece, since comments and
            // CDATA sections may split it. The minimum covers the case where no further '<'
            // exists.
            const bool inStyle = !open.empty() && _elements[static_cast<size_t>(open.back())].name == "style";
            if (inStyle) {
                _styleText.append(_text.substr(pos, std::min(lt, _text.size()) - pos));
            }
            if (lt == std::string_view::npos) {
                break;
            }
            const std::string_view rest = _text.substr(lt);
            if (rest.starts_with("<!--")) {
                // The search starts after the four opening characters, so their own dashes cannot
                // serve as part of the closing mark.
                pos = Skip(lt + 4, "-->", "a comment is not closed");
            } else if (rest.starts_with("<![CDATA[")) {
                pos = Skip(lt + 9, "]]>", "a CDATA section is not closed");
                if (inStyle) {
                    // `pos` is already past the "]]>", hence the 3 taken off to keep the mark out
                    // of the stylesheet.
                    _styleText.append(_text.substr(lt + 9, pos - 3 - (lt + 9)));
                }
            } else if (rest.starts_with("<?")) {
                pos = Skip(lt + 2, "?>", "a processing instruction is not closed");
                if (Trim(_text.substr(lt + 2, pos - 2 - (lt + 2))).starts_with("xml-stylesheet")) {
                    Refuse("links a stylesheet (<?xml-stylesheet?>), which the importer does not load");
                }
            } else if (rest.starts_with("<!")) {
                const size_t close = _text.find('>', lt);
                const size_t subset = _text.find('[', lt);
                // A '[' before the first '>' opens an internal subset. A missing '[' is npos, the
                // largest value, and so never passes for one.
                if (subset < close) {
                    Refuse("declares a document type of its own (entities), which the importer refuses");
                }
                if (close == std::string_view::npos) {
                    Malformed("a declaration is not closed");
                }
                pos = close + 1;
            } else if (rest.starts_with("</")) {
                size_t i = lt + 2;
                while (i < _text.size() && IsNameChar(_text[i])) {
                    ++i;
                }
                const std::string_view name = LocalName(_text.substr(lt + 2, i - lt - 2));
                const size_t close = _text.find('>', i);
                // Nothing but whitespace may stand between the name and the '>'.
                if (close == std::string_view::npos || !Trim(_text.substr(i, close - i)).empty()) {
                    Malformed("an end tag is not closed");
                }
                // Both sides are local names, because StartTag stores them without their prefix.
                if (open.empty() || _elements[static_cast<size_t>(open.back())].name != name) {
                    Malformed("</" + std::string(name) + "> closes no open element of that name");
                }
                // Only here is the stylesheet complete, and the element must still be on the stack
                // to give its index.
                if (name == "style") {
                    CheckStylesheet(open.back());
                }
                open.pop_back();
                pos = close + 1;
            } else {
                pos = StartTag(lt, open);
            }
        }
    }

    // Returns the position after `end`, searched from `from`, which must already lie past the
    // opening mark. Does not return when `end` is missing.
    size_t Skip(size_t from, std::string_view end, const char* unclosed) const {
        const size_t at = _text.find(end, from);
        if (at == std::string_view::npos) {
            Malformed(unclosed);
        }
        return at + end.size();
    }

    // Reads the start tag at `lt`, records its element; returns the position after it.
    size_t StartTag(size_t lt, std::vector<int>& open) {
        size_t i = lt + 1;
        while (i < _text.size() && IsNameChar(_text[i])) {
            ++i;
        }
        if (i == lt + 1) {
            Malformed("a '<' starts no tag");
        }
        // Both limits are tested before the element is added, so exactly MaxElements elements
        // pass, and nesting passes up to and including MaxDepth levels.
        if (static_cast<int>(_elements.size()) >= SvgLimits::MaxElements) {
            Refuse("has more than " + std::to_string(SvgLimits::MaxElements) + " elements");
        }
        if (static_cast<int>(open.size()) >= SvgLimits::MaxDepth) {
            Refuse("nests elements more than " + std::to_string(SvgLimits::MaxDepth) + " deep");
        }
        const int index = static_cast<int>(_elements.size());
        // The reference holds until the next element is added. Reading this element's attributes
        // adds none.
        Element& element = _elements.emplace_back();
        element.name = std::string(LocalName(_text.substr(lt + 1, i - lt - 1)));
        if (Listed(RefusedElements, element.name)) {
            const bool text = Listed(" text tspan textPath tref altGlyph ", element.name);
            Refuse("has <" + element.name +
                   ">, which the importer does not take (a painting is filled shapes and lines" +
                   (text ? "; convert text to paths)" : ")"));
        }
        element.parent = open.empty() ? -1 : open.back();
        if (element.parent >= 0) {
            _elements[static_cast<size_t>(element.parent)].children.push_back(index);
        }
        while (true) {
            while (i < _text.size() && IsSpace(_text[i])) {
                ++i;
            }
            if (i >= _text.size()) {
                Malformed("a start tag is not closed");
            }
            // An element with content goes on the stack and waits for its end tag; one closed by
            // "/>" below never does.
            if (_text[i] == '>') {
                open.push_back(index);
                return i + 1;
            }
            if (_text.substr(i).starts_with("/>")) {
                return i + 2;
            }
            const size_t nameStart = i;
            while (i < _text.size() && IsNameChar(_text[i])) {
                ++i;
            }
            const std::string_view name = _text.substr(nameStart, i - nameStart);
            while (i < _text.size() && IsSpace(_text[i])) {
                ++i;
            }
            if (name.empty() || i >= _text.size() || _text[i] != '=') {
                Malformed("an attribute of <" + _elements[static_cast<size_t>(index)].name +
                          "> has no value");
            }
            ++i;
            while (i < _text.size() && IsSpace(_text[i])) {
                ++i;
            }
            if (i >= _text.size() || (_text[i] != '"' && _text[i] != '\'')) {
                Malformed("an attribute value of <" + _elements[static_cast<size_t>(index)].name +
                          "> is not quoted");
            }
            // The value ends at the same kind of quote that opened it, so the other kind may
            // appear inside.
            const size_t end = _text.find(_text[i], i + 1);
            if (end == std::string_view::npos) {
                Malformed("an attribute value is not closed");
            }
            // Values are decoded before they are checked, otherwise "&#117;rl(" would not be
            // recognised as "url(".
            Attribute(index, name, DecodeEntities(_text.substr(i + 1, end - i - 1)));
            i = end + 1;
        }
    }

    void Attribute(int index, std::string_view name, const std::string& value) {
        Element& element = _elements[static_cast<size_t>(index)];
        // This has to come before the test for a colon below, which would skip xlink:href as
        // foreign metadata. An empty href is refused too, as it does not start with '#'.
        if (LocalName(name) == "href") {
            const std::string_view target = Trim(value);
            if (!target.starts_with('#')) {
                Refuse("<" + element.name +
                       "> links to something outside the drawing (an href that is not #id)");
            }
            // Stored without the '#', ready for the lookup in `_ids`. That lookup waits for
            // Measure because the target may not have been read yet.
            element.references.emplace_back(target.substr(1));
            return;
        }
        if (name.find(':') != std::string_view::npos || name.starts_with("data-")) {
            return;  // other namespaces (editor metadata) and our own metadata do not draw
        }
        if (name == "id") {
            _ids.try_emplace(std::string(Trim(value)), index);  // the first of a repeated id is the one used
        } else if (name == "style") {
            Declarations(index, value);
        } else {
            Property(index, name, value);
        }
    }

    // A style attribute's "name: value; ..." list.
    void Declarations(int index, std::string_view text) {
        // Also reads the inside of a stylesheet's rule. The last declaration may lack its ';', and
        // a piece without a colon is skipped. The first colon splits name from value, so later
        // ones stay in the value.
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find(';', pos);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            const std::string_view declaration = text.substr(pos, end - pos);
            const size_t colon = declaration.find(':');
            if (colon != std::string_view::npos) {
                // CSS property names ignore case, so they are lowered to match the lists.
                // Attribute passes XML names on unchanged, since those are case-sensitive
                // (viewBox).
                Property(index, Lower(Trim(declaration.substr(0, colon))),
                         Trim(declaration.substr(colon + 1)));
            }
            pos = end + 1;
        }
    }

    // The checks shared by plain attributes, style attributes and stylesheet rules. References,
    // filters and layers are checked for every name that arrives here, the number limit for the
    // names in MeasuredNames alone.
    void Property(int index, std::string_view name, std::string_view value) {
        Element& element = _elements[static_cast<size_t>(index)];
        // A value may hold several url() parts, and each is checked. One that is not closed runs
        // to the end of the value.
        for (size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
            const size_t close = value.find(')', at);
            std::string_view target = Trim(value.substr(
                at + 4, close == std::string_view::npos ? std::string_view::npos : close - at - 4));
            // Takes the quotes off: url("#a") and url(#a) both give #a.
            if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'')) {
                target = Trim(target.substr(1, target.size() - 2));
            }
            if (!target.starts_with('#')) {
                Refuse("<" + element.name + "> " + std::string(name) +
                       " refers to something outside the drawing (a url() that is not #id)");
            }
            // A clip path is drawn again for every element that uses it.
            if (_inStylesheet && name == "clip-path") {
                // Selectors are not resolved here, so it is unknown which elements would draw the
                // clip path again and its cost could not be counted.
                Refuse("sets clip-path in a stylesheet; set it on the elements instead");
            }
            // Other properties, such as a fill naming a gradient, must point inside the drawing
            // too but add no edge to the graph.
            if (name == "clip-path") {
                element.references.emplace_back(target.substr(1));
            }
        }
        if (name == "filter" && !value.empty() && value != "none") {
            Refuse("<" + element.name + "> has a filter, which the importer does not take");
        }
        const auto opacity = Numbers(value);
        // Percentages are measured against 100: "50%" and "0.5" ask for a layer, "100%" and "1" do
        // not.
        const double opaque = value.find('%') != std::string_view::npos ? 100.0 : 1.0;
        if ((name == "opacity" && !opacity.empty() && opacity[0].first < opaque) ||
            (name == "mix-blend-mode" && value != "normal") || (name == "isolation" && value == "isolate")) {
            // A stylesheet rule may reach any element.
            (_inStylesheet ? _layersEverywhere : element.layer) = true;
        }
        if (!Listed(MeasuredNames, name)) {
            return;
        }
        for (const auto& [number, written] : Numbers(value)) {
            // Written as a negation so that NaN would be refused along with numbers that are too
            // large. Infinity from Numbers fails here as well.
            if (!(std::abs(number) <= SvgLimits::MaxMagnitude)) {
                Refuse("<" + element.name + "> " + std::string(name) + " holds " + std::string(written) +
                       ", beyond the importer's limit of " + Magnitude());
            }
        }
        if (name == "transform" || name == "gradientTransform") {
            if (_inStylesheet) {
                Refuse("sets a transform in a stylesheet; set it on the elements instead");
            }
            // An element may carry a transform both as an attribute and in its style; multiplying
            // them keeps the bound high enough whichever applies.
            element.scale *= TransformScale(value);
        }
    }

    // A <style> element's rules: their declarations are checked as if on the style element itself.
    void CheckStylesheet(int index) {
        // Comments are cut out first, so an '@' or a brace inside one has no effect below.
        std::string css;
        for (size_t i = 0; i < _styleText.size(); ++i) {
            if (_styleText.compare(i, 2, "/*") == 0) {
                const size_t end = _styleText.find("*/", i + 2);
                if (end == std::string::npos) {
                    break;
                }
                // Lands on the closing '/'; the loop's own step moves past it.
                i = end + 1;
                continue;
            }
            css += _styleText[i];
        }
        // Emptied so that the next style element starts afresh.
        _styleText.clear();
        if (css.find('@') != std::string::npos) {
            Refuse("has a stylesheet with @-rules (imports, fonts), which the importer does not load");
        }
        // While this is set, Property charges layers to the whole document and refuses clip paths
        // and transforms, because a rule may reach any element.
        _inStylesheet = true;
        // Takes what lies between each '{' and the next '}' as a list of declarations. The
        // selectors in front are not looked at.
        for (size_t open = css.find('{'); open != std::string::npos; open = css.find('{', open + 1)) {
            const size_t close = css.find('}', open);
            Declarations(index,
                         std::string_view(css).substr(
                             open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
        }
        _inStylesheet = false;
    }

    static std::string Magnitude() {
        char text[32];
        std::snprintf(text, sizeof text, "%g", SvgLimits::MaxMagnitude);
        return text;
    }

    // Follows children and references depth first (without recursion: a chain may be long): what each
    // element draws in all, how deep, and how stretched.
    void Measure() {
        const size_t count = _elements.size();
        // Children and references become the same kind of edge, as both are drawn with the
        // element. A target named twice gets two edges and counts twice; an id that no element has
        // is left out.
        std::vector<std::vector<int>> edges(count);
        for (size_t i = 0; i < count; ++i) {
            edges[i] = _elements[i].children;
            for (const std::string& id : _elements[i].references) {
                if (auto it = _ids.find(id); it != _ids.end()) {
                    edges[i].push_back(it->second);
                }
            }
        }
        // New is not visited yet, Open is on the current path, Done has its final figures.
        enum class State { New, Open, Done };
        std::vector<State> state(count, State::New);
        // Shared targets make these counts grow exponentially: without layers a leaf draws 1, an
        // element with two edges to it 3, and one with two edges to that 7. Hence the doubles and
        // the cap below.
        std::vector<double> drawn(count, 0.0);
        std::vector<int> depth(count, 0);
        std::vector<double> scale(count, 1.0);
        double total = 0.0;
        constexpr double Cap = 1e18;
        for (size_t root = 0; root < count; ++root) {
            // Elements with a parent are reached through the parent's children.
            if (_elements[root].parent >= 0) {
                continue;
            }
            // Each entry holds an element and the position of the next edge to follow, which is
            // what a recursive call would keep.
            std::vector<std::pair<int, size_t>> stack{{static_cast<int>(root), 0}};
            state[root] = State::Open;
            while (!stack.empty()) {
                // `node` and `next` refer into the stack, so they must not be used after
                // emplace_back below; `next` is advanced before that and the loop starts over
                // right after it.
                auto& [node, next] = stack.back();
                const auto& out = edges[static_cast<size_t>(node)];
                if (next < out.size()) {
                    const int target = out[next++];
                    // An Open target is still on the stack, so this edge leads back to an element
                    // above and would never end.
                    if (state[static_cast<size_t>(target)] == State::Open) {
                        Refuse("<" + _elements[static_cast<size_t>(node)].name +
                               "> refers to an element that contains it (a reference loop)");
                    }
                    if (state[static_cast<size_t>(target)] == State::New) {
                        state[static_cast<size_t>(target)] = State::Open;
                        stack.emplace_back(target, 0);
                    }
                    continue;
                }
                // No edges are left, so the targets are Done and their figures can be combined. A
                // target used from many places is walked once and its figures are reused.
                const size_t n = static_cast<size_t>(node);
                double sum = _layersEverywhere || _elements[n].layer ? SvgLimits::LayerCost : 1.0;
                int deepest = 0;
                double stretch = 1.0;
                for (int target : out) {
                    const size_t t = static_cast<size_t>(target);
                    sum = std::min(Cap, sum + drawn[t]);
                    deepest = std::max(deepest, depth[t]);
                    stretch = std::max(stretch, scale[t]);
                }
                drawn[n] = sum;
                // An element without edges has depth 1.
                depth[n] = deepest + 1;
                // Nested stretches multiply: an element stretching by 2 around one stretching by 3
                // gives 6. The largest among the targets is taken, which bounds every path.
                scale[n] = std::min(Cap, _elements[n].scale * stretch);
                state[n] = State::Done;
                stack.pop_back();
            }
            total = std::min(Cap, total + drawn[root]);
            // StartTag limits the nesting as written; this counts the levels that references add
            // as well.
            if (depth[root] > SvgLimits::MaxDepth) {
                Refuse("nests elements more than " + std::to_string(SvgLimits::MaxDepth) +
                       " deep once its references are followed");
            }
            if (!(scale[root] <= SvgLimits::MaxScale)) {
                Refuse("stretches its shapes more than " +
                       std::to_string(static_cast<int>(SvgLimits::MaxScale)) +
                       " times with nested transforms");
            }
        }
        // The limit is for the sum over the top-level elements, so definitions count where they
        // stand and again at each use.
        if (total > SvgLimits::MaxDrawnElements) {
            Refuse("draws more than " + std::to_string(SvgLimits::MaxDrawnElements) +
                   " elements once its references are followed (one drawn through a layer of its own, as a "
                   "translucent one is, counts " +
                   std::to_string(static_cast<int>(SvgLimits::LayerCost)) + ")");
        }
    }

    const std::filesystem::path& _file;
    std::string_view _text;
    // In document order; an element's position here is its index everywhere else.
    std::vector<Element> _elements;
    // Maps an id to the index of the first element that carries it.
    std::map<std::string, int, std::less<>> _ids;
    std::string _styleText;
    bool _inStylesheet = false;
    // Set when a stylesheet asks for translucency or blending; Measure then charges the layer cost
    // to each element.
    bool _layersEverywhere = false;
};

}  // namespace

// Called with the size on disk before a file is read and again with the length of the text, so
// both cases give the same message. A size equal to the limit passes.
void ScreenSvgSize(const std::filesystem::path& file, size_t bytes) {
    if (bytes > SvgLimits::MaxFileBytes) {
        throw ImportError(file.string() + ": is " + std::to_string(bytes) + " bytes, more than the " +
                          std::to_string(SvgLimits::MaxFileBytes) + " a drawing may have");
    }
}

void ScreenSvg(const std::filesystem::path& file, std::string_view text) {
    Screen(file, text).Run();
}

// Decodes in a single pass, so "&amp;lt;" gives "&lt;" and is not decoded again. Entities not
// listed here stay as written.
std::string DecodeEntities(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t end = text.find(';', i);
        // A '&' with no ';' after it starts no entity; the rest is copied unchanged.
        if (end == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        std::string_view entity = text.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            // Plain ASCII is all that matters here; a character reference beyond it stays as written.
            unsigned long code = entity[1] == 'x'
                                     ? std::strtoul(std::string(entity.substr(2)).c_str(), nullptr, 16)
                                     : std::strtoul(std::string(entity.substr(1)).c_str(), nullptr, 10);
            // Both "&#65;" and "&#x41;" give "A". strtoul returns 0 when it finds no digits, so
            // such a reference is kept as written.
            if (code > 0 && code < 128) {
                out += static_cast<char>(code);
            } else {
                out += std::string(text.substr(i, end - i + 1));
            }
        } else {
            out += std::string(text.substr(i, end - i + 1));
        }
        // Moves to the ';', which the loop's own step then passes.
        i = end;
    }
    return out;
}

}  // namespace Tools::PaintImport
