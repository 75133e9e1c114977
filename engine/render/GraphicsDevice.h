#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "engine/render/TextureFormat.h"

namespace Engine {

// What the current GL context can do with each texture format, asked of the context itself: its
// extensions, and small probes that really render, read back, sample and blend (run once per format and
// usage, then remembered until the context goes away).
//
//   Render    a framebuffer with the format attached is complete, and a clear lands in it
//   ReadBack  glReadPixels returns the values we wrote (RGBA/FLOAT for float formats, RGBA/UNSIGNED_SHORT
//             or SHORT for 16-bit normalised, RGBA_INTEGER for integer formats)
//   Sample    sampling returns the right texels: bilinear filtering for float and normalised formats
//             (32-bit float needs OES_texture_float_linear), point sampling for integer formats
//   Blend     additive blending into it sums (32-bit float needs EXT_float_blend; integers never blend)
//
// The probes use values in 0..1 for SNorm: Mesa's llvmpipe (22.3) clamps what is drawn or cleared into
// RGBA16_SNorm at 0, so negative values do not survive there even though all four usages hold.
class GraphicsDevice {
public:
    // All of `usages` hold for the format on the current context. Needs a current context.
    static bool SupportsFormat(TextureFormat format, FormatUsage usages);
    // The first format of the list for which every usage holds, asked in the order Render, ReadBack,
    // Sample, Blend; TextureFormat::None when none does.
    static TextureFormat FirstSupported(std::span<const TextureFormat> formats, FormatUsage usages);
    static TextureFormat FirstSupported(std::initializer_list<TextureFormat> formats, FormatUsage usages) {
        return FirstSupported(std::span<const TextureFormat>(formats.begin(), formats.size()), usages);
    }

    // "OpenGL ES 3.2 Mesa ... (llvmpipe ...)": version and renderer, for logs.
    static std::string Describe();
    static bool HasExtension(const char* name);
};

}  // namespace Engine
