/*
 * Resolves an asset name one path part at a time, trying the exact spelling first and scanning the
 * directory without regard to case only when that fails.
 */
#include "foundation/AssetPath.h"

#include <algorithm>
#include <cctype>

namespace Tools {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<std::filesystem::path> FindAssetFile(const std::filesystem::path& root, const std::string& name) {
    std::filesystem::path current = root;
    for (const std::filesystem::path& part : std::filesystem::path(name).lexically_normal()) {
        std::error_code ec;
        if (std::filesystem::exists(current / part, ec)) {
            current /= part;
            continue;
        }
        std::optional<std::filesystem::path> match;
        // With ec, a directory that cannot be opened gives an empty range, so it ends as no match.
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
            if (SameIgnoringCase(entry.path().filename().string(), part.string())) {
                match = entry.path();
                break;
            }
        }
        if (!match) {
            return std::nullopt;
        }
        // Continue from the spelling found on disk, not the requested one.
        current = *match;
    }
    std::error_code ec;
    // A name that ends at a directory is not found either.
    return std::filesystem::is_regular_file(current, ec) ? std::optional(current) : std::nullopt;
}

}  // namespace Tools
