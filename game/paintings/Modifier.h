#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace CoreMechanic::Paintings {

// A step applied to the canvas when a level starts. PaintBlob pre-paints the region whose mask colour is
// the next palette colour.
enum class Modifier : int32_t {
    None = 0,
    PaintBlob = 1,
};

constexpr std::string_view ToString(Modifier value) {
    switch (value) {
        case Modifier::None:
            return "None";
        case Modifier::PaintBlob:
            return "PaintBlob";
    }
    return "?";
}

// The value named exactly `name`, or nothing.
constexpr std::optional<Modifier> ParseModifier(std::string_view name) {
    if (name == "None") {
        return Modifier::None;
    }
    if (name == "PaintBlob") {
        return Modifier::PaintBlob;
    }
    return std::nullopt;
}

}  // namespace CoreMechanic::Paintings
