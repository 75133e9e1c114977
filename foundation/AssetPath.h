#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tools {

// Every file the game reads for an asset is found from its name here, and none outside the folder the
// name is relative to: names are relative, without ".." parts, and must not lead out through a symlink
// (a linked folder or file is followed, then its target must still lie in the folder).

// An asset name looked up under a folder.
struct AssetFile {
    std::filesystem::path path;  // the file (or folder) it stands for; when refused, root/name as written
    std::string refusal;  // why the name may not be used: it would leave the folder. Empty when it may.
    bool exists = false;  // the file is there (never set for a refused name)

    bool Refused() const { return !refusal.empty(); }
    // "<path>: "<name>" <refusal>", one line for an error.
    std::string RefusalMessage(const std::string& name) const;
};

// For checking names where a config or template is read: why `name` is refused as written (absolute,
// a ".." part), as "\"<name>\" <why>"; empty when it may be used. An empty name is left to the reader
// of the field (some fields may be empty).
std::optional<std::string> AssetNameRefusal(const std::string& name);
// The same for a list: the index of the first refused entry, and why.
std::optional<std::pair<size_t, std::string>> AssetNamesRefusal(const std::vector<std::string>& names);

// root/name exactly as written, refused when it would leave `root`; `exists` when there is something
// (a file or a folder) at the path.
AssetFile ResolveAssetPath(const std::filesystem::path& root, const std::string& name);

// The file an asset name such as "Textures/noise.png" or "Sounds/pop1.wav" stands for under `root`: each
// part of the name matched exactly, or else ignoring case (asset names are written as the editor shows
// them, folders on disk are lower case: assets/textures/noise.png). Refused when the name, or the file it
// finds, leaves `root`; not `exists` when there is no such regular file.
AssetFile FindAssetFile(const std::filesystem::path& root, const std::string& name);

}  // namespace Tools
