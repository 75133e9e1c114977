#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Shader.h"
#include "game/paintings/BaseBrush.h"

namespace CoreMechanic::Paintings {
class PaintingCanvas;
}

namespace CoreMechanic::Paintings::Brushes {

// Paints with a growing focus area: each step redraws the canvas with this brush's shader, its
// "_FocusSize" set to the animation's progress.
//
// The shaders it draws with keep their focus area within p * p * R pixels of the focus point at progress
// p, R being the distance from the focus point to the farthest canvas corner, and cover the whole canvas
// at 1. A step therefore draws only a few rectangles round that disc (PaintingCanvas::PassCover), and for
// a shader that picks a region by "_MaskColor" only round the tiles of the canvas that can show that
// region: the pixels are those of a full-canvas pass, which stays selectable (SetBoundedPasses) for
// comparisons.
class AnimatedBrush : public BaseBrush {
public:
    static inline const int BlobColor = Engine::Shader::PropertyToID("_MaskColor");
    static inline const int TargetColor = Engine::Shader::PropertyToID("_TargetColor");
    static inline const int Center = Engine::Shader::PropertyToID("_FocusCenter");
    static inline const int MaskTexture = Engine::Shader::PropertyToID("_MaskTex");
    static inline const int Progress = Engine::Shader::PropertyToID("_FocusSize");
    // (1 / width, 1 / height, width, height) of the canvas: the shaders work in canvas pixels.
    static inline const int CanvasTexelSize = Engine::Shader::PropertyToID("_CanvasTexelSize");

    explicit AnimatedBrush(Engine::Shader& shader) : _shader(shader) {}

    // An animation from `canvas` that grows `targetColor` over the region of mask colour `blobColor`
    // (the whole canvas for a shader that ignores it) from `animationOrigin` (normalized canvas
    // coordinates) over `time` seconds. It is not stepped yet.
    CanvasAnimation& PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                               const Engine::Color& targetColor, glm::vec2 animationOrigin, float time);

    Engine::Shader& Shader() const { return _shader; }

    // Whether steps draw only the rectangle they can change (the default) or the whole canvas.
    static bool BoundedPasses() { return s_boundedPasses; }
    static void SetBoundedPasses(bool value) { s_boundedPasses = value; }

    // The canvas pixels the focus area can cover at `progress` (unclipped; a margin of one pixel for the
    // shader's rounding).
    static Engine::Rect FocusBounds(glm::vec2 canvasSize, glm::vec2 focusCenter, float progress);
    // The radius of that square's disc, in canvas pixels around focusCenter * canvasSize (the same margin);
    // infinite at 1.
    static float FocusReach(glm::vec2 canvasSize, glm::vec2 focusCenter, float progress);

    // Canvas pixels covered by the steps of every animated brush since the last reset (a full-canvas step
    // counts the whole canvas): what bounded passes save, in a figure that does not depend on the machine.
    static uint64_t ShadedPixels() { return s_shadedPixels; }
    static void ResetShadedPixels() { s_shadedPixels = 0; }

private:
    Engine::Shader& _shader;

    static inline bool s_boundedPasses = true;
    static inline uint64_t s_shadedPixels = 0;
};

}  // namespace CoreMechanic::Paintings::Brushes
