// Paint Dudes in a browser tab: the page's canvas (WebGL 2), its touches and mouse, the store, sound, and
// the session run from the browser's animation frames. main() sets everything up and returns; the frames
// come from the browser's event loop, and what they use lives as long as the page.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/WebTestHook.h"
#include "engine/audio/AudioDevice.h"
#include "engine/platform/Application.h"
#include "engine/platform/Session.h"
#include "engine/platform/web/WebBrowser.h"
#include "engine/platform/web/WebFrameDriver.h"
#include "engine/platform/web/WebGraphicsContext.h"
#include "engine/platform/web/WebInput.h"
#include "engine/render/GraphicsError.h"
#include "engine/storage/LocalStorage.h"
#include "engine/storage/WebStoragePrefsBackend.h"

namespace {

constexpr const char* Canvas = "#canvas";
constexpr const char* AssetsDir = "/assets";  // the preloaded package is mounted here
constexpr const char* DataDir = "/data";      // the page's in-memory files (analytics, logs)
constexpr const char* GalleryFolder = "gallery";  // under DataDir, where the game keeps won paintings
// The paintings fetched after the start, as the build listed them.
constexpr const char* FetchManifest = "/web/fetched.json";
// Our entries in the site's localStorage: one a preference, and the ring of recent analytics lines.
constexpr const char* PrefsPrefix = "paintdudes.prefs.";
constexpr const char* AnalyticsRing = "paintdudes.analytics";

// The player's store: the browser's localStorage, one entry a preference (the back end's header says how).
struct Store {
    Engine::LocalStorage storage;
    Engine::WebStoragePrefsBackend prefs{storage, PrefsPrefix};
};

void ReportStartFailure(const std::string& line) {
    std::fprintf(stderr, "paintdudes: %s\n", line.c_str());
    Engine::Web::ShowError(line);
}

// The page's program: everything the frames use.
struct WebGame final : Engine::Session {
    std::unique_ptr<Engine::WebGraphicsContext> graphics;
    std::unique_ptr<Engine::WebInput> input;
    Store store;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<WebTestHook> testHook;
    std::unique_ptr<Engine::WebFrameDriver> driver;

    bool fetching = false;

    bool RunFrame(double deltaTime) override {
        const bool goesOn = session->RunFrame(deltaTime);
        if (!fetching && session->Game() != nullptr) {
            // The first level is up: the later paintings may have the connection now.
            Engine::Web::BeginFetchingPaintings();
            fetching = true;
        }
        if (testHook) {
            testHook->AfterFrame();
        }
        return goesOn;
    }

    // The session stopped (a quit, or a level that could not load): the last save, the status.
    void Finished() {
        testHook.reset();
        const int status = session->Finish();
        std::printf("paintdudes: stopped with status %d\n", status);
    }
};

int Start(WebGame& game) {
    using namespace Engine;
    Application::SetPlatform(RuntimePlatform::WebGLPlayer);
    Application::SetAssetsPath(AssetsDir);
    mkdir(DataDir, 0755);
    Application::SetPersistentDataPath(DataDir);
    // The won paintings' pictures (the gallery) outlive the tab: IndexedDB holds the folder.
    Web::KeepFolder(std::string(DataDir) + "/" + GalleryFolder);

    Options options;
    options.assetsDir = AssetsDir;
    try {
        game.graphics = std::make_unique<WebGraphicsContext>(Canvas);
    } catch (const GraphicsError& e) {
        ReportStartFailure(e.what());
        return ExitBadInput;
    }
    game.input = std::make_unique<WebInput>(Canvas);

    GamePlatform platform;
    platform.graphics = game.graphics.get();
    platform.store = &game.store.prefs;
    platform.storeName = "localStorage";
    platform.audio = AudioDevice::Create(/*allowReal=*/true);
    platform.realTime = true;
    platform.showError = [](const std::string& line) { Web::ShowError(line); };

    Web::SetAnalyticsRing(AnalyticsRing);
    int status = 0;
    game.session = GameSession::Start(options, std::move(platform), status);
    if (!game.session) {
        return status;  // reported by the session
    }
    Web::StartFetchingPaintings(FetchManifest);
    game.testHook = WebTestHook::InstallIfAsked(*game.session);
    game.driver = std::make_unique<WebFrameDriver>(game, game.graphics.get(), [&game] { game.Finished(); });
    game.driver->Start();
    return 0;
}

}  // namespace

int main() {
    // Lives as long as the page: the browser runs the frames after main has returned.
    static WebGame* game = new WebGame();
    try {
        return Start(*game);
    } catch (const std::exception& e) {
        ReportStartFailure(std::string("unexpected failure: ") + e.what());
        return ExitFailure;
    }
}
