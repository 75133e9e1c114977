#include "game/paintings/AnimatedBrush.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic::Paintings::Brushes {

namespace {

// The whole pixels a pass limited to `rect` covers: its edges rounded outwards (as the scissor is set) and
// clipped to the w x h canvas; empty when nothing is left.
Engine::Rect PixelBox(const Engine::Rect& rect, int w, int h) {
    const float x0 = std::max(0.0f, std::floor(rect.xMin()));
    const float y0 = std::max(0.0f, std::floor(rect.yMin()));
    const float x1 = std::min(static_cast<float>(w), std::ceil(rect.xMax()));
    const float y1 = std::min(static_cast<float>(h), std::ceil(rect.yMax()));
    return x1 > x0 && y1 > y0 ? Engine::Rect::MinMax(x0, y0, x1, y1) : Engine::Rect();
}

Engine::Rect Intersect(const Engine::Rect& a, const Engine::Rect& b) {
    return Engine::Rect::MinMax(std::max(a.xMin(), b.xMin()), std::max(a.yMin(), b.yMin()),
                                std::min(a.xMax(), b.xMax()), std::min(a.yMax(), b.yMax()));
}

}  // namespace

Engine::Rect AnimatedBrush::FocusBounds(glm::vec2 canvasSize, glm::vec2 focusCenter, float progress) {
    if (progress >= 1.0f) {
        return {0.0f, 0.0f, canvasSize.x, canvasSize.y};
    }
    const glm::vec2 center = focusCenter * canvasSize;
    const glm::vec2 toFarthest(std::max(center.x, canvasSize.x - center.x),
                               std::max(center.y, canvasSize.y - center.y));
    const float reach = progress * progress * glm::length(toFarthest) + 1.0f;
    return Engine::Rect::MinMax(center.x - reach, center.y - reach, center.x + reach, center.y + reach);
}

CanvasAnimation& AnimatedBrush::PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                                          const Engine::Color& targetColor, glm::vec2 animationOrigin,
                                          float time) {
    CanvasAnimation& animation = canvas.Animation();
    Engine::Material& material = animation.GetMaterial(_shader);
    Engine::Texture2D& mask = canvas.Painting().MaskTexture();
    material.SetTexture(MaskTexture, &mask);
    material.SetColor(BlobColor, blobColor);
    material.SetColor(TargetColor, targetColor);
    material.SetVector(Center, glm::vec4(animationOrigin.x, animationOrigin.y, 0.0f, 0.0f));
    material.SetVector(CanvasTexelSize, canvas.ColorTexture().texelSize());

    // A shader that picks a region can only draw where the mask shows it.
    std::optional<Engine::Rect> region;
    if (_shader.HasProperty(BlobColor)) {
        region = canvas.RegionBounds(mask, blobColor);
    }
    auto update = [&canvas, &material, region, animationOrigin](float progress) {
        material.SetFloat(Progress, progress);
        Engine::RenderTexture& target = canvas.ColorTexture();
        Engine::Texture2D& source = canvas.Painting().MaskTexture();
        if (!s_boundedPasses) {
            s_shadedPixels += static_cast<uint64_t>(target.width()) * static_cast<uint64_t>(target.height());
            Engine::Graphics::Blit(&source, &target, &material);
            return;
        }
        const glm::vec2 size(target.width(), target.height());
        Engine::Rect rect = FocusBounds(size, animationOrigin, progress);
        if (region) {
            rect = Intersect(rect, *region);
        }
        rect = PixelBox(rect, target.width(), target.height());
        if (rect.width <= 0.0f) {
            return;  // nothing the shader could change
        }
        s_shadedPixels += static_cast<uint64_t>(rect.width) * static_cast<uint64_t>(rect.height);
        Engine::Graphics::Blit(&source, &target, &material, -1, rect);
    };
    return AnimateIfCan(animation, std::move(update), time);
}

}  // namespace CoreMechanic::Paintings::Brushes
