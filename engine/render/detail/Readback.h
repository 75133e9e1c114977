#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Color32.h"
#include "engine/render/TextureFormat.h"

namespace Engine::detail {

// A whole-pixel region of a render target.
struct PixelRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The pixels a rectangle touches (edges rounded outwards), clipped to a target of the given size.
PixelRegion ClipToTarget(const Rect& rect, int targetWidth, int targetHeight);

// Reads a region of a framebuffer whose colour attachment has `format`. False (and `out` empty) when GL
// refuses the read for that format.
bool ReadFramebuffer(unsigned framebuffer, TextureFormat format, const PixelRegion& region,
                     std::vector<Color>& out);
bool ReadFramebuffer32(unsigned framebuffer, TextureFormat format, const PixelRegion& region,
                       std::vector<Color32>& out);

}  // namespace Engine::detail
