#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture.h"

namespace Engine {

// The buffers one PNG decode works in, kept from one file to the next (Texture2D::ReadFile): the file's
// bytes, its compressed image data and the decoded texels. Once they have grown to the largest picture
// read, reading another of at most that size allocates nothing.
class ImageScratch {
public:
    int width() const { return _width; }
    int height() const { return _height; }
    // The last picture read: width * height RGBA8 texels, row 0 at the bottom.
    std::span<const uint8_t> Pixels() const {
        return {_pixels.data(), static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4};
    }
    // Grows the buffers to what reading `file` takes (its size, and its pixels as its PNG header gives
    // them), so that a set of pictures known ahead is read later without growing them. Nothing for a file
    // that cannot be read.
    void ReserveFor(const std::filesystem::path& file);
    // Lets the pixel buffer go (the largest of them, a whole picture's texels): a set's pictures are read
    // only at a painting's load, and between loads the buffer would only sit in memory. The next read makes
    // it anew, in one piece.
    void ReleasePixels();
    // Bytes the buffers hold now.
    size_t CapacityBytes() const { return _file.capacity() + _compressed.capacity() + _pixels.capacity(); }

private:
    friend class Texture2D;
    std::string _file;
    std::string _compressed;
    std::vector<uint8_t> _pixels;
    std::string _name;  // the file's name, which the texture takes
    int _width = 0;
    int _height = 0;
};

// A texture whose pixels come from the CPU: an image file or pixels set in code.
//
// Coordinates: row 0 is the bottom row (image files are flipped on load, so the picture is upright on
// screen). Pixel (x, y) counts from the bottom-left; texture space (u, v) runs 0..1 with (0, 0) the
// bottom-left corner of the picture and (1, 1) the top-right, texel centres at ((x + 0.5) / width,
// (y + 0.5) / height). GetPixel and GetPixelBilinear apply the wrap mode the way the GPU does.
//
// A readable texture keeps its CPU copy after Apply, so GetPixel* work; otherwise the copy is dropped on
// Apply. Pixels are 8-bit for RGBA8 / RGBA8_SRGB and 32-bit float for RGBA32F / RGBA16F. An 8-bit picture
// of at most 256 distinct colours (a region mask) keeps its copy as one palette index a texel once it is
// read from a file or applied, a quarter of the memory; reads give the same values, and a write brings the
// full copy back.
class Texture2D final : public Texture {
public:
    // Pixels start as transparent black; nothing reaches the GPU before Apply (or first use).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool readable = true);
    ~Texture2D() override;

    // Loads an image file (PNG) as RGBA8. Throws GraphicsError naming the file when it is missing or
    // cannot be decoded. It is uploaded at once when `upload` is set and a graphics context is current;
    // otherwise it stays on the CPU until Apply or its first use.
    static std::unique_ptr<Texture2D> FromFile(const std::filesystem::path& file, bool readable = false,
                                               bool upload = true);

    // Reads an image file (PNG) into `scratch` as RGBA8, bottom row first; throws GraphicsError as FromFile
    // does. A plain 8-bit RGBA picture (what the game's own pictures are) is decoded in the scratch alone;
    // any other kind goes through the general decoder, which allocates its own buffers.
    static void ReadFile(const std::filesystem::path& file, ImageScratch& scratch);
    // A new texture of the picture in `scratch`, named after its file; `readable` and `upload` as for FromFile.
    static std::unique_ptr<Texture2D> FromScratch(const ImageScratch& scratch, bool readable = false,
                                                  bool upload = true);
    // Whether TakePixels can take the picture in `scratch`: this is an 8-bit RGBA texture of its size.
    bool CanTake(const ImageScratch& scratch) const;
    // Replaces the picture with the one in `scratch`, as FromScratch would make it, but in this texture: its
    // GL object stays, and so does the storage of its CPU copy when the new one fits in it. A texture that
    // is not readable and goes up at once (`upload` with a current context) is written to the GPU straight
    // from the scratch, keeping no CPU copy. Throws GraphicsError unless CanTake.
    void TakePixels(const ImageScratch& scratch, bool upload);

    // Lets the GL object go and keeps the CPU copy (a readable texture parked for later): the next use
    // uploads it again. Nothing for a texture whose copy went with its upload.
    void DropGpuCopy();

    // 1x1 textures the renderer binds for unset texture properties; made on first use in the context.
    static Texture2D& whiteTexture();
    static Texture2D& blackTexture();

    bool isReadable() const { return _readable; }
    // Tells pictures apart: a new one for every texture made and every TakePixels, never given twice in a
    // run. What is worked out from a picture can be kept under it, also when a texture takes another.
    uint64_t PictureId() const { return _pictureId; }

    // width * height pixels, row 0 at the bottom. Throws GraphicsError on a size mismatch or when the
    // CPU copy was dropped (not readable and already applied).
    void SetPixels(std::span<const Color> pixels);
    void SetPixels32(std::span<const Color32> pixels);
    void SetPixel(int x, int y, const Color& color);
    // Sends the pixels to the GPU; drops the CPU copy unless readable.
    void Apply();

    // Throws GraphicsError when the texture is not readable.
    Color GetPixel(int x, int y) const;
    Color GetPixelBilinear(float u, float v) const;
    // Every texel of an 8-bit texture at once, row 0 at the bottom (a whole picture read back without a
    // call a texel). Throws GraphicsError when the texture is not readable or holds floats.
    std::vector<Color32> GetPixels32() const;

    unsigned NativeHandle() override;

    // Bytes the CPU copy takes now (0 once dropped).
    size_t CpuCopyBytes() const {
        return _bytes.size() + _floats.size() * sizeof(float) + _indices.size() + _palette.size() * sizeof(Color32);
    }

private:
    // An 8-bit texture with no CPU copy yet, for a picture about to be taken in.
    struct Unfilled {};
    Texture2D(int width, int height, bool readable, Unfilled);

    bool IsFloat() const;
    void RequireCpuCopy(const char* what) const;
    // Throws GraphicsError unless `count` is width * height.
    void RequirePixelCount(const char* what, size_t count) const;
    // Writes texel `index` (row-major from the bottom row) in the CPU copy's format.
    void StoreTexel(size_t index, const Color& color);
    Color Texel(int x, int y) const;  // x, y already inside the texture
    // The CPU copy as palette indices when it has few enough colours (see above); nothing otherwise.
    void Compact();
    // The compact copy of the 8-bit texels at `rgba` (width * height of them) in _indices and _palette,
    // reusing their storage; false, with no compact copy, when they hold too many colours.
    bool CompactFrom(const uint8_t* rgba);
    // The full 8-bit copy again, before a write.
    void Expand();
    bool IsCompact() const { return !_indices.empty(); }
    // Sends the compact copy to the bound texture a band of rows at a time.
    void UploadIndexed(unsigned uploadFormat) const;

    // An 8-bit CPU copy in a malloc'd block, so that a decoder's own output can become it without a copy.
    class PixelBytes {
    public:
        // `count` zero bytes.
        void Assign(size_t count);
        // Room for `count` bytes, left as they are when the block already has that size.
        void Resize(size_t count);
        // Takes `count` bytes at `data` (malloc'd; freed with free).
        void Adopt(uint8_t* data, size_t count);
        void Clear() { _data.reset(); _size = 0; }
        uint8_t* data() const { return _data.get(); }
        size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        uint8_t& operator[](size_t i) const { return _data.get()[i]; }

    private:
        struct Free {
            void operator()(uint8_t* p) const;
        };
        std::unique_ptr<uint8_t, Free> _data;
        size_t _size = 0;
    };

    bool _readable;
    uint64_t _pictureId;
    bool _hasCpuCopy = true;
    bool _dirty = true;
    PixelBytes _bytes;  // RGBA8 formats
    std::vector<float> _floats;   // float formats
    std::vector<uint8_t> _indices;  // the compact copy: a palette index a texel (empty when not compact)
    std::vector<Color32> _palette;
};

}  // namespace Engine
