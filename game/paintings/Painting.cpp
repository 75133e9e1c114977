/*
 * Takes ownership of one level's textures and lists, and refuses to be built without a mask and an
 * outline.
 */
#include "game/paintings/Painting.h"

#include <stdexcept>
#include <utility>

namespace CoreMechanic::Paintings {

Painting::Painting(std::unique_ptr<Engine::Texture2D> mask_, std::unique_ptr<Engine::Texture2D> outline_,
                   std::unique_ptr<Engine::Texture2D> effect_, std::vector<Engine::Color> colors_,
                   std::vector<Blob> blobs_, BehaviourOverrides behaviour_, std::vector<Modifier> modifiers_,
                   int32_t hashCode_)
    : mask(std::move(mask_)),
      outline(std::move(outline_)),
      effect(std::move(effect_)),
      colors(std::move(colors_)),
      blobs(std::move(blobs_)),
      behaviour(behaviour_),
      modifiers(std::move(modifiers_)),
      hashCode(hashCode_) {
    // Tests the members, since the parameters are already moved from; a null effect passes.
    if (!mask || !outline) {
        throw std::invalid_argument("Painting: the mask and the outline texture are required");
    }
    // Samples beyond the edge repeat the border texel instead of wrapping round to the opposite
    // side's colour.
    mask->SetWrapMode(Engine::TextureWrapMode::Clamp);
}

Painting::~Painting() = default;

}  // namespace CoreMechanic::Paintings
