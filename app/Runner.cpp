// The desktop program: the platform's pieces (a window or an off-screen context, the SQLite store, sound),
// the session, and the driver that runs its frames.
#include <cstdio>
#include <filesystem>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/GameSession.h"
#include "app/Options.h"
#include "engine/audio/AudioDevice.h"
#include "engine/platform/Application.h"
#include "engine/platform/glfw/GlfwWindow.h"
#include "engine/platform/glfw/WindowDriver.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsError.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/SqlitePrefsBackend.h"

namespace {

constexpr double FixedFrame = 1.0 / 60.0;

}  // namespace

int Run(const Options& options) {
    using namespace Engine;
#if defined(__GLIBC__)
    // Paintings' pictures (several MB each) come and go during play. glibc would raise its mmap threshold
    // past their size after the first is freed and serve the next from the heap, where freed pictures
    // leave holes the process never gives back: keep such blocks mapped, so a release returns the memory.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    const std::string dataDir = ResolveDataDirectory(options.dataDir, "paint-dudes");
    Application::SetPersistentDataPath(dataDir);
    Application::SetAssetsPath(std::filesystem::path(options.assetsDir).string());
    SqlitePrefsBackend store((std::filesystem::path(dataDir) / "prefs.sqlite3").string());

    // Graphics: a window, or an off-screen context of the same size, or nothing at all.
    const bool headless = options.headless;
    Application::SetPlatform(headless ? RuntimePlatform::Headless : RuntimePlatform::LinuxPlayer);
    std::unique_ptr<GlfwWindow> window;
    std::unique_ptr<HeadlessGraphicsContext> offscreen;
    try {
        if (!headless) {
            window = std::make_unique<GlfwWindow>(options.windowWidth, options.windowHeight, "Paint Dudes");
        } else {
            // Also without drawing: the canvas the game paints lives on the GPU.
            offscreen = std::make_unique<HeadlessGraphicsContext>(options.windowWidth, options.windowHeight);
            Camera::SetScreenSize(options.windowWidth, options.windowHeight);
        }
    } catch (const GraphicsError& e) {
        std::fprintf(stderr, "paintdudes: %s\n", e.what());
        return ExitBadInput;
    }

    GamePlatform platform;
    platform.graphics = window ? static_cast<GraphicsContext*>(window.get()) : offscreen.get();
    platform.store = &store;
    platform.storeName = store.Path();
    platform.audio = AudioDevice::Create(/*allowReal=*/!headless);
    platform.realTime = window != nullptr;

    int status = 0;
    std::unique_ptr<GameSession> session = GameSession::Start(options, std::move(platform), status);
    if (!session) {
        return status;
    }
    if (window) {
        RunInWindow(*window, *session);
    } else {
        RunFixedSteps(*session, FixedFrame);  // a run is reproducible for a given --seed
    }
    status = session->Finish();
    session.reset();
    return status;
}
