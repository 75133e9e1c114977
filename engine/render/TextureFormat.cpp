/*
 * Classifies texture formats by how their channels are interpreted and gives each a printable
 * name. Both are plain switches over the enum, and the integer test builds on the classification,
 * so a new format needs a case in each switch.
 */
#include "engine/render/TextureFormat.h"

namespace Engine {

// Texture2D picks float or byte storage from this answer, and Texture forces nearest filtering for
// the integer kinds, so moving a format to another group changes both.
FormatKind KindOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA32F:
        case TextureFormat::RGBA16F:
            return FormatKind::Float;
        case TextureFormat::RGBA16_UNorm:
        case TextureFormat::RGBA8:
        // The sRGB format counts as UNorm because its channels are still normalised bytes;
        // IsSrgbFormat tells the two apart.
        case TextureFormat::RGBA8_SRGB:
        case TextureFormat::R8:
            return FormatKind::UNorm;
        case TextureFormat::RGBA16_SNorm:
            return FormatKind::SNorm;
        case TextureFormat::RGBA32UI:
        case TextureFormat::RGBA8UI:
            return FormatKind::UInt;
        case TextureFormat::RGBA32I:
        case TextureFormat::RGBA8I:
            return FormatKind::SInt;
        case TextureFormat::Depth24:
            return FormatKind::Depth;
        case TextureFormat::None:
            break;
    }
    return FormatKind::None;
}

bool IsIntegerFormat(TextureFormat format) {
    FormatKind k = KindOf(format);
    return k == FormatKind::UInt || k == FormatKind::SInt;
}

bool IsSrgbFormat(TextureFormat format) {
    return format == TextureFormat::RGBA8_SRGB;
}

// The views refer to string literals, so they stay valid for the whole program.
std::string_view ToString(TextureFormat format) {
    switch (format) {
        case TextureFormat::None:
            return "None";
        case TextureFormat::RGBA32F:
            return "RGBA32F";
        case TextureFormat::RGBA32UI:
            return "RGBA32UI";
        case TextureFormat::RGBA32I:
            return "RGBA32I";
        case TextureFormat::RGBA16_SNorm:
            return "RGBA16_SNorm";
        case TextureFormat::RGBA16_UNorm:
            return "RGBA16_UNorm";
        case TextureFormat::RGBA16F:
            return "RGBA16F";
        case TextureFormat::RGBA8:
            return "RGBA8";
        case TextureFormat::RGBA8_SRGB:
            return "RGBA8_SRGB";
        case TextureFormat::RGBA8UI:
            return "RGBA8UI";
        case TextureFormat::RGBA8I:
            return "RGBA8I";
        case TextureFormat::R8:
            return "R8";
        case TextureFormat::Depth24:
            return "Depth24";
    }
    // Reached only by a value outside the enumerators, such as 13 cast to the enum; KindOf answers
    // None for the same value.
    return "?";
}

}  // namespace Engine
