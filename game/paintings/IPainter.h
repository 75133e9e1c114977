#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/math/Color.h"

namespace CoreMechanic::Paintings {

class CanvasAnimation;
class CreateCanvasParameters;
class PaintingCanvas;

// The only way the game changes the colours of a canvas.
class IPainter {
public:
    virtual ~IPainter() = default;

    // A new, erased canvas as large as the parameters say. Animations started on earlier canvases are no
    // longer tracked.
    virtual std::unique_ptr<PaintingCanvas> CreateCanvas(const CreateCanvasParameters& parameters) = 0;
    // Starts filling the region of mask colour `blobColor` with `targetColor`, spreading from
    // `animationOrigin` (normalized canvas coordinates) over `time` seconds. The caller steps it.
    virtual CanvasAnimation& PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                                       const Engine::Color& targetColor, glm::vec2 animationOrigin,
                                       float time) = 0;
    // Starts washing the whole canvas white from `animationOrigin` over `time` seconds.
    virtual CanvasAnimation& ClearAllBlobs(PaintingCanvas& canvas, glm::vec2 animationOrigin, float time) = 0;
    // Makes the canvas fully transparent at once; running animations go on at their next steps.
    virtual void ErasePaint(PaintingCanvas& canvas) = 0;
    // Brings every animation started and not yet ended to its last frame, in start order.
    virtual void FinishAllAnimations() = 0;
};

}  // namespace CoreMechanic::Paintings
