#pragma once

#include <filesystem>
#include <string>

namespace Bake {

// Renders the SVG drawing `svg` to a `size` x `size` PNG with alpha, the drawing scaled to fit the square.
// Returns an empty string on success, else why it failed.
std::string RasteriseIcon(const std::filesystem::path& svg, const std::filesystem::path& png, int size);

}  // namespace Bake
