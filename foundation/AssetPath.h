#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Tools {

// The file an asset name such as "Textures/noise.png" or "Sounds/pop1.wav" stands for under `root`: each
// part of the name matched exactly, or else ignoring case (asset names are written as the editor shows
// them, folders on disk are lower case: assets/textures/noise.png). Empty when there is no such file.
std::optional<std::filesystem::path> FindAssetFile(const std::filesystem::path& root, const std::string& name);

}  // namespace Tools
