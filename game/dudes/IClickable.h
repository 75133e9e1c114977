#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "game/dudes/ClickHandleStrategy.h"

namespace CoreMechanic::Dudes {

// Anything the player can tap (dudes, bombs): where it stands, the way it faces, its colour, and its
// answer for the blob colour found under it.
class IClickable {
public:
    virtual ~IClickable() = default;

    // Run by the tap handling after a tap answered PaintBlob or ClearBlob.
    virtual const std::function<void()>& OnHandled() const = 0;
    virtual Engine::Color Color() const = 0;
    virtual glm::vec3 Position() const = 0;
    // Its forward axis; the mask is sampled a little ahead along it.
    virtual glm::vec3 Direction() const = 0;
    virtual ClickHandleStrategy Handle(const Engine::Color& blobColor) = 0;
};

}  // namespace CoreMechanic::Dudes
