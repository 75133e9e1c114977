/*
 * Turns asset names into paths under a root folder and reports why a name is refused. Both lookups
 * go through Engine::ResolveInside. FindAssetFile tries the spelling as given, then walks the
 * folders ignoring case, and resolves what it found against the root again.
 */
#include "foundation/AssetPath.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/ContainedPath.h"

namespace Tools {

namespace {

// The four-iterator std::equal makes different lengths unequal, and the unsigned char parameters
// keep std::tolower defined for bytes above 127.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

AssetFile FromContained(Engine::ContainedPath contained) {
    return AssetFile{std::move(contained.path), std::move(contained.refusal), false};
}

}  // namespace

std::string AssetFile::RefusalMessage(const std::string& name) const {
    return path.string() + ": \"" + name + "\" " + refusal;
}

std::optional<std::string> AssetNameRefusal(const std::string& name) {
    // An empty name is accepted here without being checked.
    if (std::optional<std::string> refusal = name.empty() ? std::nullopt : Engine::NameRefusal(name)) {
        return "\"" + name + "\" " + *refusal;
    }
    return std::nullopt;
}

// Stops at the first refused name and gives its index with the message.
std::optional<std::pair<size_t, std::string>> AssetNamesRefusal(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::optional<std::string> refusal = AssetNameRefusal(names[i])) {
            return std::pair(i, *refusal);
        }
    }
    return std::nullopt;
}

AssetFile ResolveAssetPath(const std::filesystem::path& root, const std::string& name) {
    AssetFile result = FromContained(Engine::ResolveInside(root, name));
    std::error_code ec;
    // A folder counts as existing here; FindAssetFile narrows this to regular files. With `ec`, a
    // filesystem error reads as absent instead of throwing.
    result.exists = !result.Refused() && std::filesystem::exists(result.path, ec);
    return result;
}

AssetFile FindAssetFile(const std::filesystem::path& root, const std::string& name) {
    AssetFile result = ResolveAssetPath(root, name);
    if (result.Refused() || result.exists) {
        std::error_code ec;
        result.exists = result.exists && std::filesystem::is_regular_file(result.path, ec);
        return result;
    }
    std::filesystem::path current = root;
    for (const std::filesystem::path& part : std::filesystem::path(name).lexically_normal()) {
        std::error_code ec;
        // The exact spelling wins at each level and there is no backtracking: if "UI" and "ui"
        // both exist, "UI/a.png" is looked for in "UI" only.
        if (std::filesystem::exists(current / part, ec)) {
            current /= part;
            continue;
        }
        std::optional<std::filesystem::path> match;
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
            if (SameIgnoringCase(entry.path().filename().string(), part.string())) {
                match = entry.path();
                break;
            }
        }
        if (!match) {
            // Still holds the path as written, with exists false.
            return result;
        }
        current = *match;
    }
    // The name was checked as written; the file found for it, through other spellings, is checked too.
    AssetFile found = FromContained(Engine::ResolveInside(root, current.lexically_relative(root)));
    std::error_code ec;
    found.exists = !found.Refused() && std::filesystem::is_regular_file(found.path, ec);
    return found;
}

}  // namespace Tools
