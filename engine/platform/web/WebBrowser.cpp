/*
 * Forwards calls to the page's C functions, turning std::string into C strings and int results
 * into bool. Fetching takes two steps: listing the paintings also connects PendingAssets to the
 * page, and a later call starts the downloads.
 */
#include "engine/platform/web/WebBrowser.h"

#include "engine/core/PendingAssets.h"

extern "C" {
void pd_web_vibrate(int milliseconds);
void pd_web_set_analytics_key(const char* key);
int pd_web_analytics(const char* line);
void pd_web_show_error(const char* line);
int pd_web_start_fetch(const char* manifestPath);
void pd_web_begin_fetch();
int pd_web_asset_pending(const char* path);
int pd_web_download(const char* name, const char* file);
void pd_web_keep_folder(const char* folder);
}

namespace Engine::Web {

void Vibrate(int milliseconds) { pd_web_vibrate(milliseconds); }

void SetAnalyticsRing(const std::string& key) { pd_web_set_analytics_key(key.c_str()); }

bool RecordAnalytics(const std::string& line) { return pd_web_analytics(line.c_str()) != 0; }

void ShowError(const std::string& line) { pd_web_show_error(line.c_str()); }

int StartFetchingPaintings(const std::string& manifestPath) {
    const int count = pd_web_start_fetch(manifestPath.c_str());
    // With nothing on its way, no query is installed.
    if (count > 0) {
        PendingAssets::SetQuery([](const std::filesystem::path& path) {
            // The path is normalised and given forward slashes, so "/assets/a/../b" is asked about
            // as "/assets/b".
            return pd_web_asset_pending(path.lexically_normal().generic_string().c_str()) != 0;
        });
    }
    return count;
}

bool OfferDownload(const std::string& name, const std::string& file) {
    return pd_web_download(name.c_str(), file.c_str()) != 0;
}

void KeepFolder(const std::string& folder) { pd_web_keep_folder(folder.c_str()); }

void BeginFetchingPaintings() { pd_web_begin_fetch(); }

}  // namespace Engine::Web
