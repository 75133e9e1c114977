#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

// Pixel formats of textures and render targets. SNorm/UNorm are normalised integers (-1..1 / 0..1);
// UI/I are unnormalised integers (sampled through usampler2D / isampler2D, never filtered or blended).
enum class TextureFormat : uint8_t {
    None,
    RGBA32F,
    RGBA32UI,
    RGBA32I,
    RGBA16_SNorm,
    RGBA16_UNorm,
    RGBA16F,
    RGBA8,
    RGBA8_SRGB,
    RGBA8UI,
    RGBA8I,
    R8,
    Depth24,
};
inline constexpr int TextureFormatCount = static_cast<int>(TextureFormat::Depth24) + 1;

// What a format is used for; a bit set, so one question can ask for several at once.
enum class FormatUsage : uint8_t {
    None = 0,
    Render = 1 << 0,    // colour-renderable: a framebuffer with it attached is complete
    ReadBack = 1 << 1,  // glReadPixels returns its values
    Sample = 1 << 2,    // texturable with the filter we use for it (bilinear; point for integer formats)
    Blend = 1 << 3,     // blending into it works (32-bit float needs EXT_float_blend; never for integers)
};
constexpr FormatUsage operator|(FormatUsage a, FormatUsage b) {
    return static_cast<FormatUsage>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasUsage(FormatUsage set, FormatUsage u) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(u)) == static_cast<uint8_t>(u);
}

enum class FormatKind : uint8_t { Float, UNorm, SNorm, UInt, SInt, Depth, None };

FormatKind KindOf(TextureFormat format);
bool IsIntegerFormat(TextureFormat format);
bool IsSrgbFormat(TextureFormat format);
std::string_view ToString(TextureFormat format);

}  // namespace Engine
