#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color32.h"

namespace Tools::PaintImport {

struct ImportOptions {
    // Mask width in pixels; the height follows the drawing's aspect ratio.
    int width = 1024;
    // Regions whose inscribed radius (mask pixels) is below this become part of the lines.
    float minRadius = 40.0f;
    // Each overrides the drawing's metadata (data-hash, data-behaviour, data-modifiers on the root <svg>).
    std::optional<int32_t> hashCode;
    std::optional<std::string> behaviour;
    std::optional<std::vector<std::string>> modifiers;
};

struct ImportedBlob {
    Engine::Color32 maskColor;
    Engine::Color32 target;                // the fill colour the region was drawn with
    glm::vec2 centerPosition{0.0f, 0.0f};  // normalized, (0, 0) bottom-left
    int areaSize = 0;                      // mask pixels
    float radius = 0.0f;                   // mask pixels
};

struct NudgedColor {
    size_t blob = 0;
    Engine::Color32 from;
    Engine::Color32 to;
};

struct MergedRegion {
    Engine::Color32 fill;
    glm::vec2 center{0.0f, 0.0f};  // mask pixels, top row first
    float radius = 0.0f;
};

// What an import made, for the printed summary and for tests.
struct ImportReport {
    std::filesystem::path outDir;
    int width = 0;
    int height = 0;
    int32_t hashCode = 0;
    bool hashFromName = false;
    std::string behaviour;
    std::vector<std::string> modifiers;
    std::vector<Engine::Color32> palette;
    std::vector<ImportedBlob> blobs;
    std::vector<NudgedColor> nudged;
    std::vector<MergedRegion> merged;
    std::vector<std::pair<Engine::Color32, Engine::Color32>> joinedFills;
    int slivers = 0;
    // What makes the painting hard to play (PaintingChecks), one line each; the import is done regardless.
    std::vector<std::string> warnings;
};

// Turns an SVG drawing into a painting folder: mask.png, outline.png and painting.json.
//
// Each filled shape is a region whose fill is its target colour; strokes are the line drawing. The drawing
// is rendered once without strokes (the mask) and once without fills (the outline). Mask pixels snap to the
// nearest flat fill colour, or to alpha 0 under the lines and outside, so regions are exactly flat. Each
// connected area of one colour is a blob: its centre is the point farthest from its border, its radius
// that distance. Areas too small to tap are left out of the mask and drawn into the outline in their fill
// colour. Two blobs never share a mask colour: repeats are nudged a few steps apart, beyond the colour
// tolerance. The palette holds the distinct fill colours of the blobs, in reading order.
// A list of names separated by commas or white space ("PaintBlob, None"), empty entries dropped.
std::vector<std::string> SplitNames(std::string_view text);

class PaintingImporter {
public:
    // Throws ImportError (one line naming the file) for a drawing it cannot use or options it cannot honour.
    static ImportReport Import(const std::filesystem::path& svg, const std::filesystem::path& outDir,
                               const ImportOptions& options);

    // FNV-1a (32-bit) of the text, as a signed integer: the hash code of a drawing that names none.
    static int32_t HashFromName(std::string_view name);

    // The summary printed after an import.
    static std::string Describe(const ImportReport& report);
};

}  // namespace Tools::PaintImport
