#pragma once

#include <memory>
#include <vector>

#include "engine/render/Shader.h"
#include "game/paintings/AnimatedBrush.h"
#include "game/paintings/IPainter.h"
#include "game/paintings/PainterShaders.h"

namespace Configs {
class PaintingsConfig;
}

namespace Engine {
class Material;
class Texture2D;
}  // namespace Engine

namespace CoreMechanic::Paintings {

// Creates and erases canvases, starts the paint animations (one region, or the whole canvas), keeps every
// animation it started until that animation ends, and can force them all to their last frame.
class Painter final : public IPainter {
public:
    using PainterShaders = Paintings::PainterShaders;

    static inline const int NoiseTex = Engine::Shader::PropertyToID("_NoiseTex");

    explicit Painter(const PainterShaders& shaders);
    ~Painter() override;
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Loads the noise texture the configuration names (an image under the assets folder) and makes it the
    // global "_NoiseTex" of every shader. Throws Configs::ConfigError naming the field when it is missing.
    void Construct(const Configs::PaintingsConfig& config);

    std::unique_ptr<PaintingCanvas> CreateCanvas(const CreateCanvasParameters& parameters) override;
    CanvasAnimation& PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                               const Engine::Color& targetColor, glm::vec2 animationOrigin,
                               float time) override;
    CanvasAnimation& ClearAllBlobs(PaintingCanvas& canvas, glm::vec2 animationOrigin, float time) override;
    void ErasePaint(PaintingCanvas& canvas) override;
    void FinishAllAnimations() override;

    // Steps `animation` (only if it is running) until it ends, drawing its last frame at progress 1, and
    // stops tracking it. A started but unstepped animation is only dropped from the list.
    void FinishAnimation(CanvasAnimation& animation);

    // The animations started and not yet ended or finished, in start order.
    const std::vector<CanvasAnimation*>& ActiveAnimations() const { return _activeAnimations; }

private:
    CanvasAnimation& SaveAnimation(CanvasAnimation& animation);
    void Forget(CanvasAnimation& animation);

    Brushes::AnimatedBrush _animatedBrush;
    Brushes::AnimatedBrush _animatedAllBrush;
    std::unique_ptr<Engine::Material> _clearMaterial;
    std::vector<CanvasAnimation*> _activeAnimations;
    std::unique_ptr<Engine::Texture2D> _noiseTexture;
};

}  // namespace CoreMechanic::Paintings
