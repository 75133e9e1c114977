#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Rect.h"
#include "engine/platform/Application.h"

namespace Corvane::ScreenshotMaker {

// One store image: its name (the start of the file name), whether it is taken, its size in pixels, the
// safe area to lay the UI out in (fractions of the size) and the platforms it is for.
struct ScreenShotSize {
    std::string Name;
    bool Enable = true;
    glm::vec2 Size{0.0f, 0.0f};
    bool UseSafeArea = false;
    Engine::Rect SafeAreaKoefficient{0.0f, 0.0f, 1.0f, 1.0f};
    // Empty: every platform.
    std::vector<Engine::RuntimePlatform> EnabledPlatforms;
};

// The names the size lists use for the platforms ("LinuxPlayer", "WebGLPlayer", "Headless", "IPhonePlayer").
std::string_view PlatformName(Engine::RuntimePlatform platform);
std::optional<Engine::RuntimePlatform> PlatformFromName(std::string_view name);

// A size list file: {"ScreenShotSizes": [{"Name": "Phone", "Size": [1080, 1920], ...}, ...]}. Optional
// fields per entry: "Enable" (true), "UseSafeArea" (false), "SafeAreaKoefficient" ([x, y, width, height],
// fractions of the size, [0, 0, 1, 1]) and "EnabledPlatforms" (names, [] for all). Sizes are whole pixels.
// Throws Configs::ConfigError naming the file and the field, e.g. ScreenShotSizes[2].Size.
std::vector<ScreenShotSize> LoadScreenShotSizes(const std::filesystem::path& file);
std::vector<ScreenShotSize> ParseScreenShotSizes(std::string_view text, const std::string& source);

// Largest side a size list may ask for. The GPU's own limit may be lower (GLES 3 promises 2048): a capture
// it cannot make fails with an error naming the file.
inline constexpr int MaxScreenShotSide = 8192;

}  // namespace Corvane::ScreenshotMaker
