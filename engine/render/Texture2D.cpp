#include "engine/render/Texture2D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <limits>
#include <string>
#include <string_view>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image.h>

#include "engine/core/JsonFile.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/detail/ContextResources.h"
#include "engine/render/detail/GL.h"

namespace Engine {

namespace {

std::unique_ptr<Texture2D> g_white;
uint64_t g_lastPictureId = 0;  // textures live on the main thread
std::unique_ptr<Texture2D> g_black;

// Texel index under the wrap mode, as GLES 3 wraps the two texels of a bilinear fetch.
int WrapIndex(int i, int size, TextureWrapMode mode) {
    switch (mode) {
        case TextureWrapMode::Clamp:
            return i < 0 ? 0 : (i >= size ? size - 1 : i);
        case TextureWrapMode::Repeat: {
            int m = i % size;
            // The remainder takes the sign of the dividend in C++, so a negative index needs one
            // size added to land in range.
            return m < 0 ? m + size : m;
        }
        case TextureWrapMode::Mirror: {
            int period = 2 * size;
            int m = i % period;
            m = m < 0 ? m + period : m;
            return m < size ? m : period - 1 - m;
        }
    }
    return 0;
}

// The slot is filled before Apply runs. If Apply throws for lack of a context, the texture stays
// in the slot still marked dirty, and NativeHandle uploads it later.
Texture2D& Builtin(std::unique_ptr<Texture2D>& slot, const Color& color, const char* name) {
    if (!slot) {
        slot = std::make_unique<Texture2D>(1, 1, TextureFormat::RGBA8, true);
        slot->SetName(name);
        slot->SetPixel(0, 0, color);
        slot->Apply();
    }
    return *slot;
}

// Readies a PNG for the decoder: a chunk whose length is past the PNG limit of 2^31 - 1 is named with
// its offset (the decoder takes such lengths for negative ones and fails without a reason), and empty
// IDAT chunks, which carry no image data, are dropped (the decoder copies from a null buffer for an
// empty first one). Empty when the file may go to the decoder.
constexpr uint32_t MaxPngSide = 16384;

std::string ScreenPng(std::string& png) {
    constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
    if (!std::string_view(png).starts_with(Signature)) {
        return {};
    }
    for (size_t at = Signature.size(); at + 8 <= png.size();) {
        uint32_t length = 0;
        for (size_t i = 0; i < 4; ++i) {
            length = (length << 8) | static_cast<unsigned char>(png[at + i]);
        }
        const std::string type = png.substr(at + 4, 4);
        if (length > 0x7FFFFFFFu) {
            return "chunk \"" + type + "\" at byte " + std::to_string(at) + " has length " + std::to_string(length) +
                   ", past the PNG limit of 2^31 - 1";
        }
        // The decoder sizes its buffer by the lengths the file claims before it reads the data.
        if (static_cast<size_t>(length) > png.size() - at - 8) {
            return "chunk \"" + type + "\" at byte " + std::to_string(at) + " has length " + std::to_string(length) +
                   ", past the end of the file";
        }
        if (type == "IHDR" && length >= 8) {
            uint32_t size[2] = {};
            for (size_t i = 0; i < 8; ++i) {
                size[i / 4] = (size[i / 4] << 8) | static_cast<unsigned char>(png[at + 8 + i]);
            }
            if (size[0] > MaxPngSide || size[1] > MaxPngSide) {
                return std::to_string(size[0]) + " x " + std::to_string(size[1]) + " pixels, past the limit of " +
                       std::to_string(MaxPngSide) + " a side";
            }
        }
        if (type == "IEND") {
            break;
        }
        if (length == 0 && type == "IDAT") {
            png.erase(at, std::min<size_t>(12, png.size() - at));  // length, type and CRC
            continue;
        }
        at += 12 + static_cast<size_t>(length);
    }
    return {};
}

// A block from malloc (the image decoder's and ours), freed with free.
struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};
using MallocBytes = std::unique_ptr<uint8_t, FreeBytes>;

// Turns rows of `w` RGBA texels upside down in place.
void FlipRows(uint8_t* pixels, int w, int h) {
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* top = pixels + static_cast<size_t>(y) * row;
        uint8_t* bottom = pixels + static_cast<size_t>(h - 1 - y) * row;
        std::swap_ranges(top, top + row, bottom);
    }
}

uint32_t BigEndian32(const std::string& png, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(png[at + i]);
    }
    return value;
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// The size of a plain kind of PNG (8-bit RGBA, not interlaced), from its header; false for any other.
bool PlainRgba8Header(const std::string& png, uint32_t& width, uint32_t& height) {
    constexpr size_t SignatureSize = 8;
    if (png.size() < SignatureSize + 8 + 13 || png.compare(0, SignatureSize, "\x89PNG\r\n\x1a\n", SignatureSize) != 0 ||
        png.compare(SignatureSize + 4, 4, "IHDR") != 0 || BigEndian32(png, SignatureSize) != 13) {
        return false;
    }
    const size_t header = SignatureSize + 8;
    width = BigEndian32(png, header);
    height = BigEndian32(png, header + 4);
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(png[header + i]); };
    // Depth 8, colour type 6 (RGBA), compression 0, filter method 0, no interlace.
    return width != 0 && height != 0 && width <= MaxPngSide && height <= MaxPngSide && byteAt(8) == 8 &&
           byteAt(9) == 6 && byteAt(10) == 0 && byteAt(11) == 0 && byteAt(12) == 0;
}

// The image data of a plain PNG, its IDAT chunks joined, in `compressed`; false when a chunk changes how
// its pixels read or the file is cut short.
bool PlainRgba8Data(const std::string& png, std::string& compressed) {
    compressed.clear();
    bool ended = false;
    for (size_t at = 8 + 8 + 13 + 4; at + 8 <= png.size() && !ended;) {
        const uint32_t length = BigEndian32(png, at);
        if (length > png.size() - at - 8) {
            return false;
        }
        const std::string_view type(png.data() + at + 4, 4);
        if (type == "IDAT") {
            compressed.append(png, at + 8, length);
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0 || type == "tRNS") {
            return false;  // a critical chunk (PLTE, CgBI, ...) or transparency on top of alpha
        }
        at += 12 + static_cast<size_t>(length);  // length, type, data, CRC
    }
    return ended && !compressed.empty() && compressed.size() <= static_cast<size_t>(std::numeric_limits<int>::max());
}

// The inflated rows at `bytes` (a filter byte, then rowBytes bytes, each) unfiltered and packed in place to
// `height` rows of rowBytes; false for an unknown filter.
bool UnfilterRows(uint8_t* bytes, size_t rowBytes, size_t height) {
    // Row y sits at y * (rowBytes + 1): its filter byte, then its bytes. Unfiltered in place against the row
    // above (already unfiltered and moved to y - 1 rows of rowBytes), then moved down to y * rowBytes.
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = bytes + y * (rowBytes + 1) + 1;
        const uint8_t filter = row[-1];
        const uint8_t* above = y > 0 ? bytes + (y - 1) * rowBytes : nullptr;
        switch (filter) {
            case 0:
                break;
            case 1:
                for (size_t i = 4; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 4]);
                break;
            case 2:
                if (above != nullptr) {
                    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
                }
                break;
            case 3:
                for (size_t i = 0; i < rowBytes; ++i) {
                    const int left = i >= 4 ? row[i - 4] : 0;
                    const int up = above != nullptr ? above[i] : 0;
                    row[i] = static_cast<uint8_t>(row[i] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (size_t i = 0; i < rowBytes; ++i) {
                    const int left = i >= 4 ? row[i - 4] : 0;
                    const int up = above != nullptr ? above[i] : 0;
                    const int upLeft = above != nullptr && i >= 4 ? above[i - 4] : 0;
                    row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up, upLeft));
                }
                break;
            default:
                return false;
        }
        std::memmove(bytes + y * rowBytes, row, rowBytes);
    }
    return true;
}

// The plain kind of PNG (8-bit RGBA, not interlaced, no chunk that changes how its pixels read), decoded
// into one malloc'd block of w * h RGBA texels, bottom row first; null for any other PNG or any fault, which
// the general decoder then reads (or refuses, with its reason). The general decoder holds the inflated
// data and the pixels at once and we copied those again: for a full-screen picture that was three times
// its size in memory at a time; here the inflated data is unfiltered and packed in place.
MallocBytes DecodePlainRgba8(const std::string& png, int& w, int& h) {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string compressed;
    if (!PlainRgba8Header(png, width, height) || !PlainRgba8Data(png, compressed)) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t rawSize = (rowBytes + 1) * height;
    if (rawSize > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    int inflated = 0;
    MallocBytes raw(reinterpret_cast<uint8_t*>(stbi_zlib_decode_malloc_guesssize_headerflag(
        compressed.data(), static_cast<int>(compressed.size()), static_cast<int>(rawSize), &inflated, 1)));
    compressed = std::string();
    if (raw == nullptr || static_cast<size_t>(inflated) < rawSize || !UnfilterRows(raw.get(), rowBytes, height)) {
        return nullptr;
    }
    // The block shrinks to the pixels (realloc in place: the tail of one filter byte a row goes).
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(raw.get(), rowBytes * height))) {
        (void)raw.release();
        raw.reset(shrunk);
    }
    FlipRows(raw.get(), static_cast<int>(width), static_cast<int>(height));
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return raw;
}

// DecodePlainRgba8 into kept buffers: the data gathered in `compressed` and inflated straight into `pixels`
// (the decoder's fixed-buffer inflate takes no memory of its own). False as DecodePlainRgba8 gives null;
// a picture that inflates to more than its rows also goes to the general decoder.
bool DecodePlainRgba8Into(const std::string& png, std::string& compressed, std::vector<uint8_t>& pixels, int& w,
                          int& h) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!PlainRgba8Header(png, width, height) || !PlainRgba8Data(png, compressed)) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t rawSize = (rowBytes + 1) * height;
    if (rawSize > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    pixels.resize(rawSize);
    const int inflated = stbi_zlib_decode_buffer(reinterpret_cast<char*>(pixels.data()), static_cast<int>(rawSize),
                                                 compressed.data(), static_cast<int>(compressed.size()));
    if (inflated < 0 || static_cast<size_t>(inflated) < rawSize || !UnfilterRows(pixels.data(), rowBytes, height)) {
        return false;
    }
    FlipRows(pixels.data(), static_cast<int>(width), static_cast<int>(height));
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

// The bytes of `file` in `bytes`, reusing its storage (a stream would allocate its own buffer each time).
// Throws GraphicsError as FromFile does.
void ReadFileBytes(const std::filesystem::path& file, std::string& bytes) {
    const auto fail = [&](const char* reason) {
        throw GraphicsError("image file " + file.string() + ": " + reason);
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno == ENOENT ? "no such file" : "cannot read the file");
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fail("cannot read the file");
    }
    if (!S_ISREG(status.st_mode)) {
        fail("not a regular file");
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("cannot read the file");
        }
        if (n == 0) {
            break;  // shorter than it was a moment ago
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
}

// Throws GraphicsError for a file the decoders must not be given: over 2 GiB, or chunks that fail the screen.
void RequireDecodable(std::string& data, const std::filesystem::path& file) {
    if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw GraphicsError("image file " + file.string() + " cannot be decoded: larger than 2 GiB");
    }
    if (const std::string chunk = ScreenPng(data); !chunk.empty()) {
        throw GraphicsError("image file " + file.string() + " cannot be decoded: " + chunk);
    }
}

// Any PNG through the general decoder, as RGBA8 rows from the bottom up. Throws GraphicsError.
MallocBytes DecodeAnyPng(const std::string& data, const std::filesystem::path& file, int& w, int& h) {
    int channels = 0;
    MallocBytes pixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()),
                                             static_cast<int>(data.size()), &w, &h, &channels, 4));
    if (pixels == nullptr) {
        // The decoder leaves no reason for some faults (a chunk length past 2^31, for one), and an empty
        // one for others.
        const char* reason = stbi_failure_reason();
        throw GraphicsError("image file " + file.string() + " cannot be decoded: " +
                            (reason != nullptr && *reason != '\0' ? reason : "not a PNG it can read"));
    }
    FlipRows(pixels.get(), w, h);  // the file's first row is its top; ours is the bottom
    return pixels;
}

}  // namespace

namespace detail {
// Run this while the context that made them is current, otherwise their GL names are not deleted.
// References handed out earlier dangle afterwards, and the next request builds a new texture.
void ReleaseBuiltinTextures() {
    g_white.reset();
    g_black.reset();
}
}  // namespace detail

Texture2D::Texture2D(int width, int height, TextureFormat format, bool readable)
    : Texture(width, height, format), _readable(readable), _pictureId(++g_lastPictureId) {
    if (format != TextureFormat::RGBA8 && format != TextureFormat::RGBA8_SRGB &&
        format != TextureFormat::RGBA32F && format != TextureFormat::RGBA16F) {
        throw GraphicsError("Texture2D: format " + std::string(ToString(format)) +
                            " is not supported (use RGBA8, RGBA8_SRGB, RGBA32F or RGBA16F)");
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (IsFloat()) {
        _floats.assign(count, 0.0f);
    } else {
        _bytes.Assign(count);
    }
}

Texture2D::Texture2D(int width, int height, bool readable, Unfilled)
    : Texture(width, height, TextureFormat::RGBA8), _readable(readable), _pictureId(++g_lastPictureId) {}

Texture2D::~Texture2D() = default;

void Texture2D::PixelBytes::Free::operator()(uint8_t* p) const {
    std::free(p);
}

void Texture2D::PixelBytes::Assign(size_t count) {
    _data.reset(count > 0 ? static_cast<uint8_t*>(std::calloc(count, 1)) : nullptr);
    if (count > 0 && _data == nullptr) {
        throw std::bad_alloc();
    }
    _size = count;
}

void Texture2D::PixelBytes::Resize(size_t count) {
    if (count != _size) {
        Assign(count);
    }
}

void Texture2D::PixelBytes::Adopt(uint8_t* data, size_t count) {
    _data.reset(data);
    _size = count;
}

std::unique_ptr<Texture2D> Texture2D::FromFile(const std::filesystem::path& file, bool readable, bool upload) {
    std::string data;
    try {
        data = JsonFile::ReadBytes(file);
    } catch (const JsonFileError& e) {
        throw GraphicsError("image file " + std::string(e.what()));
    }
    RequireDecodable(data, file);
    int w = 0;
    int h = 0;
    std::unique_ptr<Texture2D> texture;
    if (MallocBytes rows = DecodePlainRgba8(data, w, h)) {
        // The decoder's one buffer becomes the CPU copy: a picture never sits in memory twice.
        texture = std::make_unique<Texture2D>(w, h, TextureFormat::RGBA8, readable);
        texture->_bytes.Adopt(rows.release(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } else {
        MallocBytes pixels = DecodeAnyPng(data, file, w, h);
        texture = std::make_unique<Texture2D>(w, h, TextureFormat::RGBA8, readable);
        texture->_bytes.Adopt(pixels.release(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    texture->SetName(file.filename().string());
    data = std::string();  // the file's bytes are done with before a mask's compact copy is made
    // Without a context (tools, loading ahead of the window) the pixels wait on the CPU; the first use
    // uploads them. A caller that spreads its work over frames uploads later, too.
    const bool uploadNow = upload && GraphicsContext::Current() != nullptr;
    if (readable || !uploadNow) {
        // A mask waits for its upload (and lives after it) in a quarter of the memory; a picture of few
        // colours waiting for its upload (a line drawing) too, and goes up a band of rows at a time.
        texture->Compact();
    }
    if (uploadNow) {
        texture->Apply();
    }
    return texture;
}

void ImageScratch::ReserveFor(const std::filesystem::path& file) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > static_cast<uintmax_t>(std::numeric_limits<int>::max())) {
        return;
    }
    _file.reserve(static_cast<size_t>(size));
    _compressed.reserve(static_cast<size_t>(size));
    std::string header;
    header.resize(8 + 8 + 13);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const ssize_t got = ::read(fd, header.data(), header.size());
    ::close(fd);
    uint32_t width = 0;
    uint32_t height = 0;
    if (got == static_cast<ssize_t>(header.size()) && PlainRgba8Header(header, width, height)) {
        _pixels.reserve((static_cast<size_t>(width) * 4 + 1) * height);
    }
}

void ImageScratch::ReleasePixels() {
    std::vector<uint8_t>().swap(_pixels);
    _width = 0;
    _height = 0;
}

void Texture2D::ReadFile(const std::filesystem::path& file, ImageScratch& scratch) {
    scratch._width = 0;
    scratch._height = 0;
    std::string& data = scratch._file;
    ReadFileBytes(file, data);
    RequireDecodable(data, file);
    int w = 0;
    int h = 0;
    if (!DecodePlainRgba8Into(data, scratch._compressed, scratch._pixels, w, h)) {
        MallocBytes pixels = DecodeAnyPng(data, file, w, h);
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        scratch._pixels.assign(pixels.get(), pixels.get() + count);
    }
    scratch._width = w;
    scratch._height = h;
    // Assigned in place: a file name of the same length or shorter needs no new storage.
    const std::filesystem::path name = file.filename();
    scratch._name.assign(name.native());
}

std::unique_ptr<Texture2D> Texture2D::FromScratch(const ImageScratch& scratch, bool readable, bool upload) {
    if (scratch._width <= 0 || scratch._height <= 0) {
        throw GraphicsError("Texture2D::FromScratch: the scratch holds no picture");
    }
    // No zeroed copy first: the picture is taken in at once.
    std::unique_ptr<Texture2D> texture(new Texture2D(scratch._width, scratch._height, readable, Unfilled{}));
    texture->TakePixels(scratch, upload);
    return texture;
}

bool Texture2D::CanTake(const ImageScratch& scratch) const {
    return scratch._width > 0 && scratch._width == width() && scratch._height == height() &&
           format() == TextureFormat::RGBA8;
}

void Texture2D::TakePixels(const ImageScratch& scratch, bool upload) {
    if (!CanTake(scratch)) {
        throw GraphicsError("Texture2D '" + name() + "': cannot take a " + std::to_string(scratch._width) + "x" +
                            std::to_string(scratch._height) + " picture into " + std::to_string(width()) + "x" +
                            std::to_string(height()) + " " + std::string(ToString(format())));
    }
    if (name() != scratch._name) {
        SetName(scratch._name);
    }
    _pictureId = ++g_lastPictureId;
    const uint8_t* texels = scratch._pixels.data();
    const size_t bytes = static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4;
    const bool uploadNow = upload && GraphicsContext::Current() != nullptr;
    if (!_readable && uploadNow) {
        // Goes up at once and keeps no copy: straight from the scratch into the GL object it already has.
        CreateHandle();
        detail::GLFormat gl = detail::GLFormatOf(format());
        glBindTexture(GL_TEXTURE_2D, handle());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width(), height(), gl.uploadFormat, GL_UNSIGNED_BYTE, texels);
        _hasCpuCopy = false;
        _dirty = false;
        _bytes.Clear();
        std::vector<uint8_t>().swap(_indices);
        std::vector<Color32>().swap(_palette);
        return;
    }
    _hasCpuCopy = true;
    _dirty = true;
    // As FromFile: the copy waits for its upload (and a readable one lives after it) compact when it can.
    if (CompactFrom(texels)) {
        _bytes.Clear();
    } else {
        _bytes.Resize(bytes);
        std::memcpy(_bytes.data(), texels, bytes);
    }
    if (uploadNow) {
        Apply();
    }
}

void Texture2D::DropGpuCopy() {
    if (!_hasCpuCopy) {
        return;
    }
    DestroyHandle();
    _dirty = true;
}

Texture2D& Texture2D::whiteTexture() {
    return Builtin(g_white, Color::White(), "white");
}
Texture2D& Texture2D::blackTexture() {
    return Builtin(g_black, Color::Black(), "black");
}

bool Texture2D::IsFloat() const {
    return KindOf(format()) == FormatKind::Float;
}

// Guards the setters before they touch the arrays: once the copy is dropped the arrays are empty,
// and StoreTexel does no bounds check of its own.
void Texture2D::RequireCpuCopy(const char* what) const {
    if (!_hasCpuCopy) {
        throw GraphicsError(std::string("Texture2D '") + name() + "': " + what +
                            " needs the CPU copy, which is gone (the texture is not readable)");
    }
}

void Texture2D::RequirePixelCount(const char* what, size_t count) const {
    if (count != static_cast<size_t>(width()) * static_cast<size_t>(height())) {
        throw GraphicsError("Texture2D '" + name() + "': " + what + " got " + std::to_string(count) +
                            " pixels for " + std::to_string(width()) + "x" + std::to_string(height()));
    }
}

// Byte formats quantise the colour through Color32, whereas float formats keep full 32-bit values
// even for RGBA16F, leaving the narrowing to GL at upload.
void Texture2D::StoreTexel(size_t index, const Color& c) {
    if (IsFloat()) {
        float* p = &_floats[index * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    } else {
        const Color32 q = Color32::FromColor(c);
        uint8_t* p = &_bytes[index * 4];
        p[0] = q.r;
        p[1] = q.g;
        p[2] = q.b;
        p[3] = q.a;
    }
}

void Texture2D::SetPixels(std::span<const Color> pixels) {
    RequireCpuCopy("SetPixels");
    Expand();
    RequirePixelCount("SetPixels", pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        StoreTexel(i, pixels[i]);
    }
    _dirty = true;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    RequireCpuCopy("SetPixels32");
    Expand();
    RequirePixelCount("SetPixels32", pixels.size());
    if (!IsFloat()) {
        std::memcpy(_bytes.data(), pixels.data(), _bytes.size());
    } else {
        for (size_t i = 0; i < pixels.size(); ++i) {
            StoreTexel(i, pixels[i].ToColor());
        }
    }
    _dirty = true;
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    RequireCpuCopy("SetPixel");
    Expand();
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return;  // like writing outside a canvas: nothing to change
    }
    StoreTexel(static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x), color);
    _dirty = true;
}

void Texture2D::Apply() {
    if (!_hasCpuCopy) {
        return;  // already on the GPU, nothing new to send
    }
    CreateHandle();
    detail::GLFormat gl = detail::GLFormatOf(format());
    glBindTexture(GL_TEXTURE_2D, handle());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (IsCompact()) {
        UploadIndexed(gl.uploadFormat);
    } else {
        const void* data = IsFloat() ? static_cast<const void*>(_floats.data()) : _bytes.data();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width(), height(), gl.uploadFormat,
                        IsFloat() ? GL_FLOAT : GL_UNSIGNED_BYTE, data);
    }
    _dirty = false;
    if (!_readable) {
        _hasCpuCopy = false;
        _bytes.Clear();
        std::vector<float>().swap(_floats);
        std::vector<uint8_t>().swap(_indices);
        std::vector<Color32>().swap(_palette);
    } else {
        Compact();
    }
}

void Texture2D::Compact() {
    if (IsFloat() || IsCompact() || _bytes.empty()) {
        return;
    }
    if (CompactFrom(_bytes.data())) {
        _bytes.Clear();
    }
}

bool Texture2D::CompactFrom(const uint8_t* rgba) {
    // Colours to palette slots through a small open-addressed table; a run of one colour (the usual case
    // in a mask) skips the look-up. The colours are counted first, so a picture of too many (a line
    // drawing's soft edges) costs no index storage at all.
    constexpr size_t MaxColors = 256;
    constexpr size_t Slots = 1024;
    std::array<uint32_t, Slots> keys{};
    std::array<int16_t, Slots> slotIndex;
    slotIndex.fill(-1);
    std::array<Color32, MaxColors> palette;
    size_t colors = 0;
    const auto slotOf = [&](uint32_t packed) {
        size_t slot = (packed * 2654435761u) >> 22;  // the top 10 bits: 0 .. Slots - 1
        while (slotIndex[slot] >= 0 && keys[slot] != packed) {
            slot = (slot + 1) & (Slots - 1);
        }
        return slot;
    };
    const size_t count = static_cast<size_t>(width()) * static_cast<size_t>(height());
    uint32_t last = 0;
    bool haveLast = false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t packed = 0;
        std::memcpy(&packed, &rgba[i * 4], 4);
        if (haveLast && packed == last) {
            continue;
        }
        const size_t slot = slotOf(packed);
        if (slotIndex[slot] < 0) {
            if (colors == MaxColors) {
                std::vector<uint8_t>().swap(_indices);
                std::vector<Color32>().swap(_palette);
                return false;  // too many colours: the full copy stays (or is made)
            }
            keys[slot] = packed;
            slotIndex[slot] = static_cast<int16_t>(colors);
            palette[colors++] = Color32(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]);
        }
        last = packed;
        haveLast = true;
    }
    _palette.reserve(MaxColors);
    _palette.assign(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(colors));
    _indices.resize(count);
    uint8_t lastIndex = 0;
    haveLast = false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t packed = 0;
        std::memcpy(&packed, &rgba[i * 4], 4);
        if (!haveLast || packed != last) {
            lastIndex = static_cast<uint8_t>(slotIndex[slotOf(packed)]);
            last = packed;
            haveLast = true;
        }
        _indices[i] = lastIndex;
    }
    return true;
}

void Texture2D::Expand() {
    if (!IsCompact()) {
        return;
    }
    _bytes.Assign(_indices.size() * 4);
    for (size_t i = 0; i < _indices.size(); ++i) {
        const Color32& c = _palette[_indices[i]];
        _bytes[i * 4] = c.r;
        _bytes[i * 4 + 1] = c.g;
        _bytes[i * 4 + 2] = c.b;
        _bytes[i * 4 + 3] = c.a;
    }
    std::vector<uint8_t>().swap(_indices);
    std::vector<Color32>().swap(_palette);
}

void Texture2D::UploadIndexed(unsigned uploadFormat) const {
    const size_t w = static_cast<size_t>(width());
    const int bandRows = std::max(1, static_cast<int>((256u * 1024u) / (w * 4)));
    // Kept between uploads (graphics calls are the main thread's alone): a mask goes up at a new level's
    // first draw, and that frame should not pay for a band of its own.
    static std::vector<uint8_t> band;
    band.resize(std::max(band.size(), static_cast<size_t>(bandRows) * w * 4));
    for (int y0 = 0; y0 < height(); y0 += bandRows) {
        const int rows = std::min(bandRows, height() - y0);
        const size_t first = static_cast<size_t>(y0) * w;
        for (size_t i = 0; i < static_cast<size_t>(rows) * w; ++i) {
            const Color32& c = _palette[_indices[first + i]];
            band[i * 4] = c.r;
            band[i * 4 + 1] = c.g;
            band[i * 4 + 2] = c.b;
            band[i * 4 + 3] = c.a;
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, width(), rows, uploadFormat, GL_UNSIGNED_BYTE, band.data());
    }
}

unsigned Texture2D::NativeHandle() {
    if (!HasHandle() || (_dirty && _hasCpuCopy)) {
        Apply();
    }
    return handle();
}

Color Texture2D::Texel(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)) * 4;
    if (IsFloat()) {
        return {_floats[i], _floats[i + 1], _floats[i + 2], _floats[i + 3]};
    }
    if (IsCompact()) {
        return _palette[_indices[i / 4]].ToColor();
    }
    return Color32(_bytes[i], _bytes[i + 1], _bytes[i + 2], _bytes[i + 3]).ToColor();
}

// Reads the CPU array, so edits not yet applied are visible here. A texture that is not readable
// throws even before its first Apply, while its copy still exists.
Color Texture2D::GetPixel(int x, int y) const {
    if (!_readable) {
        throw GraphicsError("Texture2D '" + name() + "' is not readable");
    }
    return Texel(WrapIndex(x, width(), wrapMode()), WrapIndex(y, height(), wrapMode()));
}

std::vector<Color32> Texture2D::GetPixels32() const {
    if (!_readable) {
        throw GraphicsError("Texture2D '" + name() + "' is not readable");
    }
    if (IsFloat()) {
        throw GraphicsError("Texture2D '" + name() + "' holds floats, not 8-bit pixels");
    }
    const size_t count = static_cast<size_t>(width()) * static_cast<size_t>(height());
    std::vector<Color32> pixels(count);
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = IsCompact() ? _palette[_indices[i]]
                                : Color32(_bytes[i * 4], _bytes[i * 4 + 1], _bytes[i * 4 + 2], _bytes[i * 4 + 3]);
    }
    return pixels;
}

// For width 4, u = 0.5 gives x = 1.5, an equal blend of texels 1 and 2. At u = 0, x is -0.5, so
// Repeat blends texels 3 and 0 while Clamp uses texel 0 twice. It interpolates whatever the filter
// mode is.
Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (!_readable) {
        throw GraphicsError("Texture2D '" + name() + "' is not readable");
    }
    // Texel space with centres on whole numbers: the two neighbours and the weight between them.
    float x = u * static_cast<float>(width()) - 0.5f;
    float y = v * static_cast<float>(height()) - 0.5f;
    // Floor is needed rather than a cast: -0.5 would truncate to 0 and leave a negative weight.
    float fx0 = std::floor(x);
    float fy0 = std::floor(y);
    float tx = x - fx0;
    float ty = y - fy0;
    int x0 = static_cast<int>(fx0);
    int y0 = static_cast<int>(fy0);
    TextureWrapMode mode = wrapMode();
    // Both neighbours are wrapped separately because they can fall on opposite edges of the
    // texture.
    int xa = WrapIndex(x0, width(), mode);
    int xb = WrapIndex(x0 + 1, width(), mode);
    int ya = WrapIndex(y0, height(), mode);
    int yb = WrapIndex(y0 + 1, height(), mode);
    Color bottom = Color::LerpUnclamped(Texel(xa, ya), Texel(xb, ya), tx);
    Color top = Color::LerpUnclamped(Texel(xa, yb), Texel(xb, yb), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

}  // namespace Engine
