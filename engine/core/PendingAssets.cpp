/*
 * Keeps one shared query that SetQuery replaces and IsPending calls.
 */
#include "engine/core/PendingAssets.h"

#include <utility>

namespace Engine {

namespace {
PendingAssets::Query& CurrentQuery() {
    // Built on the first call, so it is ready even during other static initialisation.
    static PendingAssets::Query query;
    return query;
}
}  // namespace

bool PendingAssets::IsPending(const std::filesystem::path& path) {
    const Query& query = CurrentQuery();
    return query ? query(path) : false;
}

void PendingAssets::SetQuery(Query query) { CurrentQuery() = std::move(query); }

}  // namespace Engine
