#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "game/paintings/BehaviourOverrides.h"
#include "game/paintings/Blob.h"
#include "game/paintings/Modifier.h"

namespace CoreMechanic::Paintings {

using CoreMechanic::Dudes::Behaviours::BehaviourOverrides;

// The picture of one level: its region mask, line drawing, optional decoration, palette, blobs, behaviour,
// start-of-level modifiers and stable identifier. PaintingLoader makes them from asset folders.
//
// The textures are made CPU-side and reach the GPU on first use (NativeHandle), so a painting can be
// loaded and inspected without a graphics context. The mask stays readable (GetPixel, GetPixelBilinear)
// and clamps at its edges; outline and effect drop their CPU copy once uploaded.
//
// The list accessors return the stored lists themselves: a change made through them is seen by every
// holder of the painting (progression makes a won painting plain this way, in memory only).
class Painting {
public:
    // `mask` and `outline` must not be null; `effect` may be.
    Painting(std::unique_ptr<Engine::Texture2D> mask, std::unique_ptr<Engine::Texture2D> outline,
             std::unique_ptr<Engine::Texture2D> effect, std::vector<Engine::Color> colors,
             std::vector<Blob> blobs, BehaviourOverrides behaviour, std::vector<Modifier> modifiers,
             int32_t hashCode);
    ~Painting();
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    // The region mask: one flat colour per blob, alpha 0 where there is none. Its size sizes the canvas.
    Engine::Texture2D& MaskTexture() { return *mask; }
    const Engine::Texture2D& MaskTexture() const { return *mask; }
    // The mask's pixel size (width, height).
    glm::ivec2 MaskSize() const { return {mask->width(), mask->height()}; }

    // The line drawing.
    Engine::Texture2D& Outline() { return *outline; }
    const Engine::Texture2D& Outline() const { return *outline; }

    // The decoration picture, or null when the painting has none.
    Engine::Texture2D* Effect() { return effect.get(); }
    const Engine::Texture2D* Effect() const { return effect.get(); }

    // The colours the dudes of this level get; PaintBlob modifiers also read them as mask colours.
    std::vector<Engine::Color>& ActivePalette() { return colors; }
    const std::vector<Engine::Color>& ActivePalette() const { return colors; }

    std::vector<Blob>& Blobs() { return blobs; }
    const std::vector<Blob>& Blobs() const { return blobs; }

    BehaviourOverrides Behaviour() const { return behaviour; }
    void SetBehaviour(BehaviourOverrides value) { behaviour = value; }

    std::vector<Modifier>& Modifiers() { return modifiers; }
    const std::vector<Modifier>& Modifiers() const { return modifiers; }

    // Unique among the configured paintings; the persisted progress stores it.
    int32_t HashCode() const { return hashCode; }

private:
    std::unique_ptr<Engine::Texture2D> mask;
    std::unique_ptr<Engine::Texture2D> outline;
    std::unique_ptr<Engine::Texture2D> effect;
    std::vector<Engine::Color> colors;
    std::vector<Blob> blobs;
    BehaviourOverrides behaviour;
    std::vector<Modifier> modifiers;
    int32_t hashCode;
};

}  // namespace CoreMechanic::Paintings
