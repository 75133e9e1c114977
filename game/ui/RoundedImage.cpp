/*
 * Builds the quads of a rounded rectangle from one disc texture, and can paint that texture too.
 * The setters only store their value and mark the vertices dirty; PopulateQuads reads both values
 * when the quads are built again. The disc stays the caller's, so it has to outlive its use here
 * or be replaced through SetDisc.
 */
#include "game/ui/RoundedImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Texture2D.h"

namespace GameUI {

void RoundedImage::SetRadius(float radius) {
    _radius = std::max(0.0f, radius);
    SetVerticesDirty();
}

void RoundedImage::SetDisc(Engine::Texture* disc) {
    _disc = disc;
    SetVerticesDirty();
}

void RoundedImage::PopulateQuads(const Engine::Rect& rect, std::vector<Engine::UIQuad>& quads) const {
    // The cap at half of each side keeps opposite corners from overlapping: radius 30 on a 100 by
    // 40 rect becomes 20, so the columns are 20, 60 and 20 wide and the middle row has no height.
    const float r = _disc == nullptr ? 0.0f : std::min({_radius, rect.width * 0.5f, rect.height * 0.5f});
    if (r <= 0.0f) {
        // The disc's centre is opaque white: the whole rect in the colour.
        quads.push_back({rect, Engine::Rect(0.5f, 0.5f, 0.0f, 0.0f), color()});
        return;
    }
    // Columns and rows: corner, middle, corner; the middle pieces stretch the disc's centre line.
    const float xs[4] = {rect.x, rect.x + r, rect.x + rect.width - r, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + r, rect.y + rect.height - r, rect.y + rect.height};
    const float uvs[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float w = xs[col + 1] - xs[col];
            const float h = ys[row + 1] - ys[row];
            // Empty middle pieces are dropped, so a circle comes out as its four corner quads.
            if (w <= 0.0f || h <= 0.0f) {
                continue;
            }
            quads.push_back({Engine::Rect(xs[col], ys[row], w, h),
                             Engine::Rect(uvs[col], uvs[row], uvs[col + 1] - uvs[col], uvs[row + 1] - uvs[row]),
                             color()});
        }
    }
}

std::unique_ptr<Engine::Texture2D> RoundedImage::MakeDiscTexture(int size) {
    auto disc = std::make_unique<Engine::Texture2D>(size, size);
    std::vector<Engine::Color> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float centre = static_cast<float>(size) * 0.5f;
    const float radius = centre - 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = static_cast<float>(y) + 0.5f - centre;
            // Alpha falls from 1 to 0 across one texel centred on the radius. With size 8 the
            // radius is 3.5: a distance of 3 gives 1, 3.5 gives 0.5, and 4 or more gives 0.
            const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                Engine::Color(1.0f, 1.0f, 1.0f, coverage);
        }
    }
    disc->SetPixels(pixels);
    disc->SetName("RoundedDisc");
    disc->SetWrapMode(Engine::TextureWrapMode::Clamp);
    return disc;
}

}  // namespace GameUI
