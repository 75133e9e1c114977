#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Tools::PaintImport {

// What a drawing may hold before it goes to the SVG library. The library aborts the process on some inputs
// (text at absurd sizes) and spends minutes on others (references fanning out into millions of elements
// before its own limit stops it), so the importer reads the XML first and refuses anything beyond these.
// The shipped drawings are a few KB with under a hundred elements.
struct SvgLimits {
    static constexpr size_t MaxFileBytes = size_t{4} << 20;
    static constexpr int MaxElements = 20000;
    // Elements drawn once every <use> and clip-path reference is followed, each as often as it is reached.
    static constexpr int MaxDrawnElements = 20000;
    // What an element drawn through a layer of its own (opacity below 1, a blend mode) counts for: the
    // library composites a canvas-sized layer for it, several times the work of a plain shape.
    static constexpr double LayerCost = 5.0;
    // Nesting depth, counting each reference as one more level.
    static constexpr int MaxDepth = 64;
    // Largest number in a coordinate, size or transform.
    static constexpr double MaxMagnitude = 1e5;
    // Largest combined scale of the transforms around any element.
    static constexpr double MaxScale = 1e4;
};

// Throws ImportError naming the file when `text` holds what the importer does not hand over: more than the
// limits above, text, images, filters, patterns, markers, masks, scripts, entity declarations, or references
// to anything outside the drawing. Text that is not well-formed XML is left to the library to report, except
// where its structure would hide something from this check.
void ScreenSvg(const std::filesystem::path& file, std::string_view text);

// The size check alone, so that a file too large is refused before it is read.
void ScreenSvgSize(const std::filesystem::path& file, size_t bytes);

// The XML entities of an attribute value decoded: the five named ones and character references below 128;
// others stay as written.
std::string DecodeEntities(std::string_view text);

}  // namespace Tools::PaintImport
