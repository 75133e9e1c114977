#pragma once

#include <filesystem>
#include <functional>

namespace Bake {

// Writes `target` through a temporary file beside it that is renamed over it at the end, so a reader (or a
// second build writing the same file) never sees half a file. `write` fills the temporary path and returns
// whether it succeeded; the folder is made when missing. Returns whether `target` now holds the new file.
bool WriteAtomically(const std::filesystem::path& target,
                     const std::function<bool(const std::filesystem::path& temporary)>& write);

}  // namespace Bake
