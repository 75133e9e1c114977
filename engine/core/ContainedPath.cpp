/*
 * Joins a relative name to a root folder and reports why the result may not be used, if so. The
 * name is first judged by its text alone; only one that passes is resolved on disk, where symlinks
 * count. Both sides go through the same normalisation, so they can be compared part by part.
 */
#include "engine/core/ContainedPath.h"

#include <algorithm>
#include <system_error>

namespace Engine {

namespace {

// The absolute path with its symlinks resolved as far as it exists, without a trailing empty part.
std::optional<std::filesystem::path> Resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) {
        return std::nullopt;
    }
    resolved = resolved.lexically_normal();
    // "/data/" iterates with an empty last part, which would match no part of "/data/x"; a bare
    // "/" is kept.
    if (!resolved.has_filename() && resolved.has_relative_path()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

}  // namespace

std::optional<std::string> NameRefusal(const std::filesystem::path& name) {
    if (name.empty()) {
        return "is empty";
    }
    if (name.has_root_path()) {
        return "is absolute";
    }
    if (name.native().find('\0') != std::string::npos) {
        return "holds a NUL character";
    }
    // Whole parts are compared, so "a..b" passes.
    if (std::any_of(name.begin(), name.end(),
                    [](const std::filesystem::path& part) { return part == ".."; })) {
        return "steps out with \"..\"";
    }
    // Catches "." and "./", which would lead to the root itself.
    if (name.lexically_normal() == ".") {
        return "names no file";
    }
    return std::nullopt;
}

bool LiesInside(const std::filesystem::path& root, const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> base = Resolved(root);
    const std::optional<std::filesystem::path> target = Resolved(path);
    if (!base || !target) {
        return false;
    }
    // Reaching the end of base means equal or below: "/data/pack" holds "/data/pack/a" but not
    // "/data/pack2".
    return std::mismatch(base->begin(), base->end(), target->begin(), target->end()).first == base->end();
}

ContainedPath ResolveInside(const std::filesystem::path& root, const std::filesystem::path& name) {
    ContainedPath result{root / name, ""};
    if (std::optional<std::string> refusal = NameRefusal(name)) {
        result.path = root.string() + "/" + name.string();  // as written: operator/ would drop the root
        result.refusal = *refusal;
    } else if (!LiesInside(root, result.path)) {
        const std::optional<std::filesystem::path> target = Resolved(result.path);
        result.refusal = "leads outside " + root.string() +
                         (target ? " (to " + target->string() + ")" : " (it cannot be resolved)");
    }
    return result;
}

}  // namespace Engine
