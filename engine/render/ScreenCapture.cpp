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
    if (width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) &&
        file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    WritePng(file.c_str(), pixels, width, height);
}

void ScreenCapture::WritePng(const char* file, std::span<const Color32> pixels, int width, int height) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw GraphicsError("screenshot " + std::string(file) + ": " + std::to_string(pixels.size()) +
                            " pixels do not make a " + std::to_string(width) + "x" + std::to_string(height) +
                            " image");
    }
    std::error_code ec;
    // Encoded in memory and written here, where every write is checked: stb's own file writer reports
    // success for a file cut short by a full disk. The encoder hands over the whole file in one piece,
    // which goes straight to the file: no copy of it is kept, nor an upright copy of the pixels (PNG rows
    // run top to bottom; the encoder reads ours bottom row first).
    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr) {
        throw GraphicsError("screenshot " + std::string(file) + " cannot be written: " + std::strerror(errno));
    }
    struct Sink {
        std::FILE* out;
        bool called = false;
        bool written = false;
        int error = 0;
    } sink{out};
    auto write = [](void* context, void* data, int size) {
        auto& s = *static_cast<Sink*>(context);
        s.called = true;
        s.written = std::fwrite(data, 1, static_cast<size_t>(size), s.out) == static_cast<size_t>(size);
        s.error = s.written ? 0 : errno;
    };
    stbi_flip_vertically_on_write(1);
    const int encoded = stbi_write_png_to_func(write, &sink, width, height, 4, pixels.data(), width * 4);
    stbi_flip_vertically_on_write(0);
    const bool closed = std::fclose(out) == 0;
    const int closeError = errno;
    if (encoded == 0 || !sink.called) {
        std::filesystem::remove(std::filesystem::path(file), ec);
        throw GraphicsError("screenshot " + std::string(file) + " cannot be encoded");
    }
    if (!sink.written || !closed) {
        const int error = !sink.written ? sink.error : closeError;
        std::filesystem::remove(std::filesystem::path(file), ec);
        throw GraphicsError("screenshot " + std::string(file) + " cannot be written: " + std::strerror(error));
    }
}

void ScreenCapture::CaptureToPng(RenderTexture* target, const std::filesystem::path& file) {
    glm::ivec2 size = Graphics::TargetSize(target);
    std::vector<Color32> pixels =
        Graphics::ReadPixels32(target, Rect(0, 0, static_cast<float>(size.x), static_cast<float>(size.y)));
    WritePng(file, pixels, size.x, size.y);
}

}  // namespace Engine
