#pragma once

#include <string>
#include <vector>

namespace Engine {

// IPhonePlayer is never the running platform here: store-image size lists name it for the phone builds.
enum class RuntimePlatform { LinuxPlayer, WebGLPlayer, Headless, IPhonePlayer };

// What the program knows about where and how it runs. Set once by main() from the command line and the
// platform driver; read by everything else.
class Application {
public:
    static RuntimePlatform platform() { return s_platform; }
    static void SetPlatform(RuntimePlatform p) { s_platform = p; }
    static bool isHeadless() { return s_platform == RuntimePlatform::Headless; }

    // The store, logs and screenshots live here.
    static const std::string& persistentDataPath() { return s_dataPath; }
    static void SetPersistentDataPath(std::string path) { s_dataPath = std::move(path); }
    // Assets are read from here.
    static const std::string& assetsPath() { return s_assetsPath; }
    static void SetAssetsPath(std::string path) { s_assetsPath = std::move(path); }

    // The store identifier of the application (a setting, never a literal in code).
    static const std::string& identifier() { return s_identifier; }
    static void SetIdentifier(std::string id) { s_identifier = std::move(id); }

    // Frames per second the driver paces to (0 or less: as fast as it goes). Same as Time's.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Opens an http(s) address in the user's browser, without a shell. Other schemes are refused.
    // Headless runs only log it. Returns whether it was handed over.
    static bool OpenURL(const std::string& url);
    // The part of `environment` ("NAME=value" entries up to a null) that the opener and the browser it
    // starts need to reach the user's desktop: search path, home, display, session bus, desktop and
    // locale settings. Everything else (the publisher's keys among it) stays with the game.
    static std::vector<std::string> OpenerEnvironment(const char* const* environment);

    // Hands the bytes of `file` to the browser as a download named `name` (the page's own "save as");
    // false where there is no browser, or when the file cannot be read.
    static bool OfferDownload(const std::string& name, const std::string& file);

    // Buzzes the device for `milliseconds` where it can (a phone's browser: navigator.vibrate); nothing
    // elsewhere.
    static void Vibrate(int milliseconds);

    // Hands the heap's free memory back to the system (glibc keeps freed blocks for reuse; after a level's
    // load, the decode and upload temporaries would otherwise stay resident). Nothing elsewhere.
    static void ReleaseFreeMemory();

    // Asks the driver to stop after this frame.
    static void Quit(int exitCode = 0);
    static bool isQuitting() { return s_quit; }
    static int exitCode() { return s_exitCode; }
    static void ResetQuit() { s_quit = false; s_exitCode = 0; }

    // Focus: drivers report it; audio pauses while the window is not focused.
    static bool isFocused() { return s_focused; }
    static void SetFocused(bool focused) { s_focused = focused; }

private:
    static inline RuntimePlatform s_platform = RuntimePlatform::LinuxPlayer;
    static inline std::string s_dataPath;
    static inline std::string s_assetsPath;
    static inline std::string s_identifier;
    static inline bool s_quit = false;
    static inline int s_exitCode = 0;
    static inline bool s_focused = true;
};

}  // namespace Engine
