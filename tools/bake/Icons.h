#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Bake {

// Renders the SVG drawing `svg` to a `size` x `size` PNG with alpha, the drawing scaled to fit the square.
// Returns an empty string on success, else why it failed.
std::string RasteriseIcon(const std::filesystem::path& svg, const std::filesystem::path& png, int size);

// Renders the drawings `svgs` side by side into one PNG with alpha: square cells of `cell` pixels, `columns`
// to a row, filled left to right and top to bottom in the order given (drawing i in cell i). Returns an
// empty string on success, else why it failed.
std::string RasteriseAtlas(const std::vector<std::filesystem::path>& svgs, const std::filesystem::path& png,
                           int cell, int columns);

}  // namespace Bake
