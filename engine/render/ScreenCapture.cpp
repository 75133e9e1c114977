#include "engine/render/ScreenCapture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "engine/render/Graphics.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

void ScreenCapture::WritePng(const std::filesystem::path& file, std::span<const Color32> pixels, int width,
                             int height) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw GraphicsError("screenshot " + file.string() + ": " + std::to_string(pixels.size()) +
                            " pixels do not make a " + std::to_string(width) + "x" + std::to_string(height) +
                            " image");
    }
    // PNG rows run top to bottom.
    std::vector<Color32> upright(pixels.size());
    auto w = static_cast<size_t>(width);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * w), w,
                    upright.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(height) - 1 - y) * w));
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // Encoded in memory and written here, where every write is checked: stb's own file writer reports
    // success for a file cut short by a full disk.
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(context)->insert(
            static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
    };
    if (stbi_write_png_to_func(append, &png, width, height, 4, upright.data(), width * 4) == 0) {
        throw GraphicsError("screenshot " + file.string() + " cannot be encoded");
    }
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) {
        throw GraphicsError("screenshot " + file.string() + " cannot be written: " + std::strerror(errno));
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        const int error = !written ? writeError : errno;
        std::filesystem::remove(file, ec);
        throw GraphicsError("screenshot " + file.string() + " cannot be written: " + std::strerror(error));
    }
}

void ScreenCapture::CaptureToPng(RenderTexture* target, const std::filesystem::path& file) {
    glm::ivec2 size = Graphics::TargetSize(target);
    std::vector<Color32> pixels =
        Graphics::ReadPixels32(target, Rect(0, 0, static_cast<float>(size.x), static_cast<float>(size.y)));
    WritePng(file, pixels, size.x, size.y);
}

}  // namespace Engine
