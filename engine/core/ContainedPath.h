#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

// Where a relative asset name leads under a folder it must not leave. `path` is root / name; `refusal`
// is empty when the name may be used, and otherwise says why not, ready to follow the name in a message:
// "is absolute", "steps out with \"..\"", "leads outside <root> (to <target>)".
struct ContainedPath {
    std::filesystem::path path;
    std::string refusal;

    explicit operator bool() const { return refusal.empty(); }
};

// Why `name` cannot stand for something below a folder, as written: empty, absolute, holding a NUL, or
// with a ".." part (even one that would come back in). Empty when it can.
std::optional<std::string> NameRefusal(const std::filesystem::path& name);

// Whether `path` is `root` or lies below it once both have their symlinks resolved (as far as they
// exist: a missing file under a folder that links out is outside too).
bool LiesInside(const std::filesystem::path& root, const std::filesystem::path& path);

// root / name, refused when the name is refused as written or when the result, its symlinks resolved,
// does not lie below `root`. Whether the file exists is left to the caller.
ContainedPath ResolveInside(const std::filesystem::path& root, const std::filesystem::path& name);

}  // namespace Engine
