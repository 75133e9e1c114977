/*
 * Turns an SVG drawing into two pictures and a JSON description. The importer settles the options
 * first, renders the drawing twice at one size, has the region search label the pixels, gives each
 * region its own mask colour and then writes the results. The report is filled along the way and
 * feeds both the JSON and the printed summary, so a region's index means the same in all of them.
 * Pixel buffers stay top row first until they are written, while blob centres are stored
 * bottom-up. The drawing and options are checked before the output folder is created.
 */
#include "tools/paint-import/PaintingImporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/GraphicsError.h"
#include "engine/render/ScreenCapture.h"
#include "foundation/Utils.h"
#include "game/paintings/BehaviourOverrides.h"
#include "game/paintings/Modifier.h"
#include "tools/paint-import/ImportError.h"
#include "tools/paint-import/PaintingChecks.h"
#include "tools/paint-import/RegionFinder.h"
#include "tools/paint-import/SvgDocument.h"

namespace Tools::PaintImport {

namespace {

using Engine::Color32;

// Nudged mask colours keep at least this distance (0..1 components) from every other: beyond the colour
// tolerance with room for rounding. One step of three 8-bit units in one channel is 0.0118.
constexpr float NudgeMargin = Tools::Utils::ComparisonAccuracy + 0.0005f;
constexpr int NudgeStep = 3;
// 12 steps of 3 units reach 36 units either way in a channel, which makes 25 * 25 * 25 = 15625
// candidates.
constexpr int NudgeReach = 12;  // steps per channel at most
constexpr int MinWidth = 16;
constexpr int MaxWidth = 8192;

// The !important lets the rule win over stroke attributes and ordinary style rules in the drawing
// itself.
constexpr std::string_view HideStrokes = "* { stroke: none !important; }";
constexpr std::string_view HideFills = "* { fill: none !important; }";

// Alpha comes last: (255, 128, 0, 255) gives #FF8000FF. The buffer holds the hash sign, eight
// digits and the closing zero, exactly ten characters.
std::string Hex(const Color32& c) {
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return text;
}

// Euclidean distance over all four components, alpha included. Three units in one channel give
// 0.0118, three units in each of two channels 0.0166.
float Distance(const Color32& a, const Color32& b) {
    const Engine::Color x = a.ToColor();
    const Engine::Color y = b.ToColor();
    return std::sqrt((x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b) +
                     (x.a - y.a) * (x.a - y.a));
}

// The nearest colour to `from`, in steps of NudgeStep, that keeps NudgeMargin from every taken colour.
std::optional<Color32> Nudge(const Color32& from, const std::vector<Color32>& taken) {
    // Built and sorted on the first call only, then shared by all later ones.
    static const std::vector<glm::ivec3> offsets = [] {
        std::vector<glm::ivec3> list;
        for (int r = -NudgeReach; r <= NudgeReach; ++r) {
            for (int g = -NudgeReach; g <= NudgeReach; ++g) {
                for (int b = -NudgeReach; b <= NudgeReach; ++b) {
                    list.emplace_back(r, g, b);
                }
            }
        }
        auto length = [](const glm::ivec3& o) { return o.x * o.x + o.y * o.y + o.z * o.z; };
        // The stable sort keeps loop order among equal lengths, so the same drawing gets the same
        // colours on every run. After the zero offset the first one tried is (-1, 0, 0), three
        // units less red.
        std::stable_sort(list.begin(), list.end(),
                         [&](const glm::ivec3& a, const glm::ivec3& b) { return length(a) < length(b); });
        return list;
    }();
    for (const glm::ivec3& o : offsets) {
        const int r = from.r + o.x * NudgeStep;
        const int g = from.g + o.y * NudgeStep;
        const int b = from.b + o.z * NudgeStep;
        // Skipped, not clamped: clamping would bend the offset and could fall back on a colour
        // already tried.
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
            continue;
        }
        const Color32 candidate(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                                from.a);
        // The zero offset comes first and fails here whenever `from` itself is taken, which Import
        // ensures by putting the whole palette in `taken`.
        if (std::all_of(taken.begin(), taken.end(),
                        [&](const Color32& t) { return Distance(candidate, t) >= NudgeMargin; })) {
            return candidate;
        }
    }
    // No offset within reach was free; Import turns this into an error.
    return std::nullopt;
}

// The values left after options, metadata and defaults are weighed; each is settled separately, so
// one may come from the command line and another from the drawing.
struct Settings {
    int32_t hashCode = 0;
    bool hashFromName = false;
    std::string behaviour;
    std::vector<std::string> modifiers;
};

// Command line first, then the drawing's metadata, then the defaults; names checked against the game's.
Settings ResolveSettings(const SvgDocument& document, const ImportOptions& options) {
    const std::string file = document.File().string();
    const auto& attributes = document.RootAttributes();
    Settings settings;

    // With the option given, the attribute is not even parsed, so a malformed data-hash does not
    // stop the import.
    if (options.hashCode) {
        settings.hashCode = *options.hashCode;
    } else if (auto it = attributes.find("data-hash"); it != attributes.end()) {
        // Parsed in 64 bits so that a value just out of range is read and then refused: 2147483648
        // parses but is above the 32-bit maximum.
        int64_t value = 0;
        const std::string& text = it->second;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that does not fit, so "12abc" yields 12 with
        // `end` at the "a"; comparing `end` with the end of the text refuses it.
        if (ec != std::errc() || end != text.data() + text.size() ||
            value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            throw ImportError(file + ": data-hash \"" + text + "\" is not a 32-bit signed integer");
        }
        settings.hashCode = static_cast<int32_t>(value);
    } else {
        // Only the name without folder and extension counts: moving the drawing keeps its hash
        // code, renaming it changes the code.
        settings.hashCode = PaintingImporter::HashFromName(document.File().stem().string());
        settings.hashFromName = true;
    }

    // Tells the error message below where a refused value came from.
    std::string behaviourSource = "--behaviour";
    settings.behaviour = "Default";
    if (options.behaviour) {
        settings.behaviour = *options.behaviour;
    } else if (auto it = attributes.find("data-behaviour"); it != attributes.end()) {
        settings.behaviour = it->second;
        behaviourSource = "data-behaviour";
    }
    // The parse only validates; the text itself is kept and later written to painting.json.
    if (!CoreMechanic::Dudes::Behaviours::ParseBehaviourOverrides(settings.behaviour)) {
        throw ImportError(file + ": " + behaviourSource + " \"" + settings.behaviour +
                          "\" is not a behaviour (Default, TutorialWarpAndWave, TutorialPatrol, Patrol, "
                          "DefaultNoBombs)");
    }

    std::string modifiersSource = "--modifiers";
    // An option holding an empty list still overrides the metadata and leaves the painting without
    // modifiers.
    if (options.modifiers) {
        settings.modifiers = *options.modifiers;
    } else if (auto it = attributes.find("data-modifiers"); it != attributes.end()) {
        settings.modifiers = SplitNames(it->second);
        modifiersSource = "data-modifiers";
    }
    for (const std::string& name : settings.modifiers) {
        if (!CoreMechanic::Paintings::ParseModifier(name)) {
            throw ImportError(file + ": " + modifiersSource + " \"" + name +
                              "\" is not a modifier (None, PaintBlob)");
        }
    }
    return settings;
}

// PNG files are written top row first by ScreenCapture from bottom-first pixels.
void WritePicture(const std::filesystem::path& file, const std::vector<Color32>& topFirst, int width,
                  int height) {
    std::vector<Color32> bottomFirst(topFirst.size());
    const size_t row = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        // Row y lands in row height - 1 - y: with three rows, row 0 goes to row 2 and row 1 stays.
        // `topFirst` must hold width * height pixels.
        std::copy_n(topFirst.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * row), row,
                    bottomFirst.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row));
    }
    try {
        Engine::ScreenCapture::WritePng(file, bottomFirst, width, height);
    } catch (const Engine::GraphicsError& e) {
        // Translated so that a failed picture reaches the caller as the same error type as the
        // other import failures.
        throw ImportError(e.what());
    }
}

// The line over the fill, both straight alpha (source-over).
Color32 Over(const Color32& line, const Color32& fill) {
    const float la = line.a / 255.0f;
    const float fa = fill.a / 255.0f;
    const float a = la + fa * (1.0f - la);
    // Both pixels are fully transparent; the division by `a` below would be by zero.
    if (a <= 0.0f) {
        return {};
    }
    // Each colour is weighted by its share of the result, then divided by the total alpha to be
    // straight again. Black at alpha 128 over an opaque 200: 200 * (1 - 0.502) / 1 gives 100.
    auto mix = [&](uint8_t l, uint8_t f) {
        return static_cast<uint8_t>(std::lround((l * la + f * fa * (1.0f - la)) / a));
    };
    return {mix(line.r, fill.r), mix(line.g, fill.g), mix(line.b, fill.b),
            static_cast<uint8_t>(std::lround(a * 255.0f))};
}

double Rounded(double value, double unit) {
    return std::round(value / unit) * unit;
}

// The ordered JSON type keeps keys in the order they are added here. Blobs are written in report
// order, so a blob's place in the array is its region index.
void WriteDescription(const std::filesystem::path& file, const ImportReport& report) {
    nlohmann::ordered_json root;
    root["hashCode"] = report.hashCode;
    root["behaviour"] = report.behaviour;
    root["modifiers"] = report.modifiers;
    nlohmann::ordered_json palette = nlohmann::ordered_json::array();
    for (const Color32& c : report.palette) {
        palette.push_back(Hex(c));
    }
    root["palette"] = palette;
    nlohmann::ordered_json blobs = nlohmann::ordered_json::array();
    for (const ImportedBlob& blob : report.blobs) {
        nlohmann::ordered_json entry;
        entry["maskColor"] = Hex(blob.maskColor);
        entry["centerPosition"] = {Rounded(blob.centerPosition.x, 1e-5),
                                   Rounded(blob.centerPosition.y, 1e-5)};
        entry["areaSize"] = blob.areaSize;
        entry["radius"] = Rounded(blob.radius, 0.01);
        blobs.push_back(entry);
    }
    root["blobs"] = blobs;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << root.dump(2) << '\n';
    // A file that could not be opened also leaves the stream failed, so this one test covers both
    // opening and writing.
    if (!out) {
        throw ImportError(file.string() + ": cannot be written");
    }
}

}  // namespace

std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n') {
            // Of a comma followed by a space, the second separator finds `current` empty and adds
            // nothing.
            if (!current.empty()) {
                names.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name usually has no separator after it and is still pending here.
    if (!current.empty()) {
        names.push_back(current);
    }
    return names;
}

int32_t PaintingImporter::HashFromName(std::string_view name) {
    // Unsigned, because the multiplication below is meant to wrap at 32 bits; signed overflow
    // would be undefined.
    uint32_t hash = 2166136261u;
    for (char c : name) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    // Keeps the bit pattern, so about half of all hashes come out negative. An empty name gives
    // -2128831035.
    return static_cast<int32_t>(hash);
}

ImportReport PaintingImporter::Import(const std::filesystem::path& svg, const std::filesystem::path& outDir,
                                      const ImportOptions& options) {
    if (options.width < MinWidth || options.width > MaxWidth) {
        throw ImportError("--width " + std::to_string(options.width) + " is outside " +
                          std::to_string(MinWidth) + ".." + std::to_string(MaxWidth));
    }
    // Written as a negated comparison so that NaN is refused too; 0 is allowed.
    if (!(options.minRadius >= 0.0f)) {
        throw ImportError("--min-radius must be at least 0");
    }
    const SvgDocument document = SvgDocument::Load(svg);
    // Done before rendering, so a bad name or hash code fails before the costly work.
    const Settings settings = ResolveSettings(document, options);

    ImportReport report;
    report.outDir = outDir;
    report.width = options.width;
    // A 200 x 100 drawing at width 1024 gets height 512. The lower bound matters for extremely
    // flat ones: 4000 x 1 would round to 0 rows.
    report.height =
        std::max(1, static_cast<int>(std::lround(options.width * document.Height() / document.Width())));
    report.hashCode = settings.hashCode;
    report.hashFromName = settings.hashFromName;
    report.behaviour = settings.behaviour;
    report.modifiers = settings.modifiers;
    const int width = report.width;
    const int height = report.height;

    // Both renders have the same size, so one index means the same point in `fills`, `lines` and
    // the region maps.
    const std::vector<Color32> fills = document.Render(width, height, HideStrokes);
    const std::vector<Color32> lines = document.Render(width, height, HideFills);
    const RegionSearch search = RegionFinder::Find(width, height, fills, lines, options.minRadius);
    report.joinedFills = search.joinedFills;
    report.slivers = search.slivers;
    if (search.regions.empty() && search.merged.empty()) {
        throw ImportError(
            svg.string() +
            ": has no filled shapes (regions are shapes with a flat fill; strokes are only lines)");
    }
    // There are shapes, but all were too small and got merged; the message reports the largest so
    // the user can see how far off it is.
    if (search.regions.empty()) {
        float largest = 0.0f;
        for (const FoundRegion& region : search.merged) {
            largest = std::max(largest, region.radius);
        }
        // The cast cuts the fraction off: a radius of 39.7 prints as 39, not as 40 beside a
        // minimum of 40.
        throw ImportError(svg.string() + ": no region is big enough to tap (largest inscribed radius " +
                          std::to_string(static_cast<int>(largest)) + " px, the minimum is " +
                          std::to_string(static_cast<int>(options.minRadius)) + " px)");
    }

    // Palette: the distinct fill colours, in reading order of their first region.
    for (const FoundRegion& region : search.regions) {
        if (std::find(report.palette.begin(), report.palette.end(), region.fill) == report.palette.end()) {
            report.palette.push_back(region.fill);
        }
    }

    // The biggest region of each colour keeps it exactly; the others of that colour are nudged.
    std::vector<size_t> bySize(search.regions.size());
    // Indices are sorted instead of the regions, because `regionOf` and the report refer to
    // regions by their original position.
    std::iota(bySize.begin(), bySize.end(), size_t{0});
    // Among regions of equal size the earlier one stays first and so keeps the exact colour.
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) {
        return search.regions[a].pixelCount > search.regions[b].pixelCount;
    });
    report.blobs.resize(search.regions.size());
    // Starts with the whole palette, so a nudged colour also avoids fills whose own regions have
    // not had their turn yet.
    std::vector<Color32> taken = report.palette;
    std::vector<bool> used(report.palette.size(), false);
    for (size_t index : bySize) {
        const FoundRegion& region = search.regions[index];
        ImportedBlob& blob = report.blobs[index];
        blob.target = region.fill;
        blob.areaSize = region.pixelCount;
        blob.radius = region.radius;
        // Region centres count rows from the top, hence the flip: in a 1024 x 512 mask, pixel
        // (256, 128) becomes (0.25, 0.75).
        blob.centerPosition = glm::vec2(region.center.x / static_cast<float>(width),
                                        1.0f - region.center.y / static_cast<float>(height));
        // Always found, since the palette was built from these same regions.
        const size_t paletteIndex = static_cast<size_t>(
            std::find(report.palette.begin(), report.palette.end(), region.fill) - report.palette.begin());
        // With red regions of 900, 500 and 200 pixels, the 900 one gets here first and keeps red;
        // the other two go on to Nudge.
        if (!used[paletteIndex]) {
            used[paletteIndex] = true;
            blob.maskColor = region.fill;
            continue;
        }
        std::optional<Color32> nudged = Nudge(region.fill, taken);
        if (!nudged) {
            throw ImportError(svg.string() + ": too many regions of colour " + Hex(region.fill) +
                              " to give each its own mask colour");
        }
        blob.maskColor = *nudged;
        // The next repeat must keep its distance from this colour as well.
        taken.push_back(*nudged);
        report.nudged.push_back({index, region.fill, *nudged});
    }
    // They were collected by falling size; the summary lists them by region index.
    std::sort(report.nudged.begin(), report.nudged.end(),
              [](const NudgedColor& a, const NudgedColor& b) { return a.blob < b.blob; });

    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<Color32> mask(count);
    // A copy, because the checks below need the strokes without the merged fills.
    std::vector<Color32> outline(lines);
    for (size_t i = 0; i < count; ++i) {
        // A negative entry means the pixel belongs to no region; otherwise it indexes
        // `search.regions`, and so `report.blobs`.
        if (search.regionOf[i] >= 0) {
            mask[i] = report.blobs[static_cast<size_t>(search.regionOf[i])].maskColor;
        } else if (search.mergedOf[i] >= 0) {
            // Merged areas keep their look in the outline, fill under stroke, while their mask
            // pixels stay at the default value.
            outline[i] = Over(lines[i], fills[i]);
        }
    }
    for (const FoundRegion& region : search.merged) {
        report.merged.push_back({region.fill, region.center, region.radius});
    }
    report.warnings =
        PaintingChecks::Run(svg.stem().string(), width, height, search.regions, search.merged, lines);

    std::error_code error;
    // The error_code overload reports failure without throwing a filesystem error, and a folder
    // that already exists is no failure.
    std::filesystem::create_directories(outDir, error);
    if (error) {
        throw ImportError(outDir.string() + ": cannot be created: " + error.message());
    }
    WritePicture(outDir / "mask.png", mask, width, height);
    WritePicture(outDir / "outline.png", outline, width, height);
    // Written last, so a picture that fails to write leaves no new description behind.
    WriteDescription(outDir / "painting.json", report);
    return report;
}

std::string PaintingImporter::Describe(const ImportReport& report) {
    std::ostringstream out;
    char line[200];
    out << "wrote " << report.outDir.string() << " (" << report.width << "x" << report.height << " mask)\n";
    out << "  hash code " << report.hashCode << (report.hashFromName ? " (from the file name)" : "") << "\n";
    out << "  behaviour " << report.behaviour << ", modifiers ";
    if (report.modifiers.empty()) {
        out << "none";
    }
    for (size_t i = 0; i < report.modifiers.size(); ++i) {
        out << (i > 0 ? ", " : "") << report.modifiers[i];
    }
    out << "\n  palette " << report.palette.size() << " colour(s):";
    for (const Color32& c : report.palette) {
        out << " " << Hex(c);
    }
    out << "\n";
    if (report.palette.size() < 3 || report.palette.size() > 8) {
        out << "  note: paintings usually have 3 to 8 colours\n";
    }
    out << "  regions " << report.blobs.size() << ":\n";
    for (size_t i = 0; i < report.blobs.size(); ++i) {
        const ImportedBlob& b = report.blobs[i];
        // The temporary string from Hex lives until the call ends, so its c_str() stays valid
        // while the line is formatted.
        std::snprintf(line, sizeof line, "    %zu %s centre (%.4f, %.4f) radius %.1f px area %d px\n", i,
                      Hex(b.maskColor).c_str(), b.centerPosition.x, b.centerPosition.y, b.radius, b.areaSize);
        out << line;
    }
    out << "  colours nudged " << report.nudged.size() << (report.nudged.empty() ? "\n" : ":\n");
    for (const NudgedColor& n : report.nudged) {
        out << "    region " << n.blob << ": " << Hex(n.from) << " -> " << Hex(n.to)
            << " (its colour repeats)\n";
    }
    for (const auto& [fill, as] : report.joinedFills) {
        out << "  fill " << Hex(fill) << " is within the colour tolerance of " << Hex(as) << ": used as it\n";
    }
    out << "  regions merged into the lines " << report.merged.size()
        << (report.merged.empty() ? "\n" : ":\n");
    for (const MergedRegion& m : report.merged) {
        std::snprintf(line, sizeof line, "    %s at (%.0f, %.0f) px, inscribed radius %.1f px\n",
                      Hex(m.fill).c_str(), m.center.x, m.center.y, m.radius);
        out << line;
    }
    if (report.slivers > 0) {
        out << "  slivers cleaned " << report.slivers << " (seams and specks a few pixels thin)\n";
    }
    // Only the number is printed here; the texts stay in `report.warnings` for the caller.
    out << "  warnings " << report.warnings.size() << "\n";
    return out.str();
}

}  // namespace Tools::PaintImport
