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
}

namespace Engine::Web {

void Vibrate(int milliseconds) { pd_web_vibrate(milliseconds); }

void SetAnalyticsRing(const std::string& key) { pd_web_set_analytics_key(key.c_str()); }

bool RecordAnalytics(const std::string& line) { return pd_web_analytics(line.c_str()) != 0; }

void ShowError(const std::string& line) { pd_web_show_error(line.c_str()); }

int StartFetchingPaintings(const std::string& manifestPath) {
    const int count = pd_web_start_fetch(manifestPath.c_str());
    if (count > 0) {
        PendingAssets::SetQuery([](const std::filesystem::path& path) {
            return pd_web_asset_pending(path.lexically_normal().generic_string().c_str()) != 0;
        });
    }
    return count;
}

void BeginFetchingPaintings() { pd_web_begin_fetch(); }

}  // namespace Engine::Web
