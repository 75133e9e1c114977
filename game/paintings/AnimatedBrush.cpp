/*
 * Grows a colour over a canvas from a focus point, one shader pass per animation step. PaintBlob
 * sets the material's fixed inputs once, then hands BaseBrush a closure that runs on later steps
 * with the progress. Each run draws either the whole canvas or the rectangles PassCover returns
 * for the radius from FocusReach. The switch between the two and the pixel counter are static, so
 * all animated brushes share them.
 */
#include "game/paintings/AnimatedBrush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic::Paintings::Brushes {

Engine::Rect AnimatedBrush::FocusBounds(glm::vec2 canvasSize, glm::vec2 focusCenter, float progress) {
    // The last step must reach the whole canvas, so it gets the exact canvas rectangle instead of
    // a square built on an infinite reach.
    if (progress >= 1.0f) {
        return {0.0f, 0.0f, canvasSize.x, canvasSize.y};
    }
    const glm::vec2 center = focusCenter * canvasSize;
    const float reach = FocusReach(canvasSize, focusCenter, progress);
    return Engine::Rect::MinMax(center.x - reach, center.y - reach, center.x + reach, center.y + reach);
}

float AnimatedBrush::FocusReach(glm::vec2 canvasSize, glm::vec2 focusCenter, float progress) {
    if (progress >= 1.0f) {
        return std::numeric_limits<float>::infinity();
    }
    const glm::vec2 center = focusCenter * canvasSize;
    // On each axis the farther edge wins, which together give the farthest corner. On a 200 x 100
    // canvas with focus (0.25, 0.5) the centre is (50, 50), the farthest offset (150, 50) and its
    // length about 158.1; progress 0.5 then gives 0.25 * 158.1 + 1, about 40.5 pixels.
    const glm::vec2 toFarthest(std::max(center.x, canvasSize.x - center.x),
                               std::max(center.y, canvasSize.y - center.y));
    return progress * progress * glm::length(toFarthest) + 1.0f;
}

CanvasAnimation& AnimatedBrush::PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                                          const Engine::Color& targetColor, glm::vec2 animationOrigin,
                                          float time) {
    CanvasAnimation& animation = canvas.Animation();
    // The material belongs to the animation, so two blobs growing at once on a canvas don't
    // overwrite each other's colours or progress.
    Engine::Material& material = animation.GetMaterial(_shader);
    Engine::Texture2D& mask = canvas.Painting().MaskTexture();
    material.SetTexture(MaskTexture, &mask);
    material.SetColor(BlobColor, blobColor);
    material.SetColor(TargetColor, targetColor);
    material.SetVector(Center, glm::vec4(animationOrigin.x, animationOrigin.y, 0.0f, 0.0f));
    material.SetVector(CanvasTexelSize, canvas.ColorTexture().texelSize());

    // A shader that picks a region can only draw where the mask shows it: the mask it samples.
    const Engine::Texture2D* region = _shader.HasProperty(BlobColor) ? &mask : nullptr;
    // The closure outlives this call and holds plain pointers to the canvas and material, so both
    // must live until its last step.
    auto update = [canvas = &canvas, material = &material, region, blobColor,
                   animationOrigin](float progress) {
        material->SetFloat(Progress, progress);
        Engine::RenderTexture& target = canvas->ColorTexture();
        Engine::Texture2D& source = canvas->Painting().MaskTexture();
        if (!s_boundedPasses) {
            // Widened before multiplying, so the product can't overflow int.
            s_shadedPixels += static_cast<uint64_t>(target.width()) * static_cast<uint64_t>(target.height());
            Engine::Graphics::Blit(&source, &target, material);
            return;
        }
        const glm::vec2 size(target.width(), target.height());
        std::array<Engine::Rect, PaintingCanvas::MaxCoverRects> rects;
        const size_t count = canvas->PassCover(region, blobColor, animationOrigin * size,
                                               FocusReach(size, animationOrigin, progress), rects);
        // Nothing to draw when the count is 0: the shader could change no pixel.
        for (size_t i = 0; i < count; ++i) {
            s_shadedPixels += static_cast<uint64_t>(rects[i].width) * static_cast<uint64_t>(rects[i].height);
            Engine::Graphics::Blit(&source, &target, material, -1, rects[i]);
        }
    };
    static_assert(sizeof(update) <= 48, "the closure fits in the update without a heap block");
    return AnimateIfCan(animation, std::move(update), time);
}

}  // namespace CoreMechanic::Paintings::Brushes
