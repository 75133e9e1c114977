/*
 * Copies pixels from an OpenGL framebuffer into vectors of colours. ReadFramebuffer picks a raw
 * component type from the format's GL read type, reads into a temporary buffer and converts that
 * to float colours. ReadFramebuffer32 takes 8-bit RGBA straight into its result and sends other
 * formats through ReadFramebuffer. Both routes end in ReadInto, which makes the GL calls and turns
 * the GL error state into the returned bool. A current GL context is needed, and the framebuffer
 * stays bound as GL_READ_FRAMEBUFFER afterwards.
 */
#include "engine/render/detail/Readback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/render/detail/GL.h"

namespace Engine::detail {

// With x from 1.2 to 3.5 on a target 3 wide, x0 is 1 and x1 is min(3, 4) = 3, so the width is 2. A
// rectangle wholly outside gives x1 below x0; the size is then held at 0, which
// PixelRegion::empty() reports.
PixelRegion ClipToTarget(const Rect& rect, int targetWidth, int targetHeight) {
    int x0 = std::max(0, static_cast<int>(std::floor(rect.xMin())));
    int y0 = std::max(0, static_cast<int>(std::floor(rect.yMin())));
    int x1 = std::min(targetWidth, static_cast<int>(std::ceil(rect.xMax())));
    int y1 = std::min(targetHeight, static_cast<int>(std::ceil(rect.yMax())));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {

bool ReadInto(unsigned framebuffer, const GLFormat& gl, const PixelRegion& r, void* data) {
    // Errors left by earlier GL calls are cleared first, so that the check at the end speaks for
    // this read alone.
    DrainGLErrors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Rows must follow each other without padding, because the buffers are sized and indexed as
    // width * height pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, r.y, r.width, r.height, gl.readFormat, gl.readType, data);
    return DrainGLErrors() == GL_NO_ERROR;
}

template <typename T>
bool ReadRaw(unsigned framebuffer, const GLFormat& gl, const PixelRegion& r, std::vector<T>& raw) {
    // The casts come before the multiplication, so a large region does not overflow int. Four
    // components a pixel is what ToColors expects.
    raw.assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4, T{});
    return ReadInto(framebuffer, gl, r, raw.data());
}

template <typename T, typename Convert>
void ToColors(const std::vector<T>& raw, std::vector<Color>& out, Convert convert) {
    out.resize(raw.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = {convert(raw[i * 4]), convert(raw[i * 4 + 1]), convert(raw[i * 4 + 2]),
                  convert(raw[i * 4 + 3])};
    }
}

}  // namespace

bool ReadFramebuffer(unsigned framebuffer, TextureFormat format, const PixelRegion& region,
                     std::vector<Color>& out) {
    out.clear();
    GLFormat gl = GLFormatOf(format);
    // An empty region of a readable format is a success with no pixels; a format without a read
    // format fails whatever the region.
    if (region.empty() || gl.readFormat == 0) {
        return gl.readFormat != 0;
    }
    bool ok = false;
    switch (gl.readType) {
        case GL_UNSIGNED_BYTE: {
            std::vector<uint8_t> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            ToColors(raw, out, [](uint8_t v) { return v / 255.0f; });
            break;
        }
        case GL_FLOAT: {
            std::vector<float> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            ToColors(raw, out, [](float v) { return v; });
            break;
        }
        case GL_UNSIGNED_SHORT: {
            std::vector<uint16_t> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            ToColors(raw, out, [](uint16_t v) { return v / 65535.0f; });
            break;
        }
        case GL_SHORT: {
            std::vector<int16_t> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            // -32768 / 32767 is slightly below -1, so the lowest value is clamped to keep the
            // range -1..1.
            ToColors(raw, out, [](int16_t v) { return std::max(v / 32767.0f, -1.0f); });
            break;
        }
        case GL_UNSIGNED_INT: {
            std::vector<uint32_t> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            // Integer formats keep their values instead of being scaled to 0..1: 7 becomes 7.0.
            // Above 2^24 a float cannot hold every integer, so large values are rounded.
            ToColors(raw, out, [](uint32_t v) { return static_cast<float>(v); });
            break;
        }
        case GL_INT: {
            std::vector<int32_t> raw;
            ok = ReadRaw(framebuffer, gl, region, raw);
            ToColors(raw, out, [](int32_t v) { return static_cast<float>(v); });
            break;
        }
        default:
            break;
    }
    // The conversion above runs even after a failed read, so its meaningless colours are dropped
    // here.
    if (!ok) {
        out.clear();
    }
    return ok;
}

bool ReadFramebuffer32(unsigned framebuffer, TextureFormat format, const PixelRegion& region,
                       std::vector<Color32>& out) {
    out.clear();
    GLFormat gl = GLFormatOf(format);
    if (gl.readType == GL_UNSIGNED_BYTE && gl.readFormat == GL_RGBA) {
        // Straight bytes: exact, and what a screenshot of an 8-bit target should be. Read into the
        // result itself (four bytes a pixel, in order), not through a second picture-sized buffer.
        static_assert(sizeof(Color32) == 4 && std::is_trivially_copyable_v<Color32> &&
                      std::is_standard_layout_v<Color32>);
        if (region.empty()) {
            return true;
        }
        out.resize(static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
        if (!ReadInto(framebuffer, gl, region, out.data())) {
            out.clear();
            return false;
        }
        return true;
    }
    std::vector<Color> colors;
    if (!ReadFramebuffer(framebuffer, format, region, colors)) {
        return false;
    }
    out.reserve(colors.size());
    for (const Color& c : colors) {
        out.push_back(Color32::FromColor(c));
    }
    return true;
}

}  // namespace Engine::detail
