#pragma once

#include <filesystem>
#include <functional>

namespace Engine {

// Assets that are still on their way. A desktop or headless run has every asset from the start; the
// browser build starts with what the first levels need and fetches the rest in the background, so code
// that reads such an asset asks first and waits (a frame at a time) while it is pending. Main thread only.
class PendingAssets {
public:
    using Query = std::function<bool(const std::filesystem::path&)>;

    // Whether `path` (a file, or a folder: any file in it) has not arrived yet. False without a query.
    static bool IsPending(const std::filesystem::path& path);
    // The platform's answer; an empty query means nothing is ever pending.
    static void SetQuery(Query query);
};

}  // namespace Engine
