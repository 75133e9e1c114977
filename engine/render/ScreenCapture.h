#pragma once

#include <filesystem>
#include <span>

#include "engine/render/Color32.h"

namespace Engine {

class RenderTexture;

// PNG screenshots. Pixels come bottom row first (as GL reads them); the file is written upright.
// A capture at a size other than the window's renders into a RenderTexture of that size and captures it.
class ScreenCapture {
public:
    // Throws GraphicsError naming the file when it cannot be written (or the size does not match).
    static void WritePng(const std::filesystem::path& file, std::span<const Color32> pixels, int width,
                         int height);
    // The same into a file whose folder exists, named by a plain string (no path object made on the way).
    static void WritePng(const char* file, std::span<const Color32> pixels, int width, int height);
    // Reads the whole target (null: the default framebuffer) and writes it.
    static void CaptureToPng(RenderTexture* target, const std::filesystem::path& file);
};

}  // namespace Engine
