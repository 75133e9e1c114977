#pragma once

#include <cstdint>

#include "game/paintings/Painting.h"

namespace CoreMechanic::Paintings {

// What the painter sizes a canvas from: the painting and its mask's pixel size.
class CreateCanvasParameters {
public:
    explicit CreateCanvasParameters(Painting& painting)
        : _origin(&painting), _width(painting.MaskSize().x), _height(painting.MaskSize().y) {}

    Painting& Origin() const { return *_origin; }
    int32_t Width() const { return _width; }
    int32_t Height() const { return _height; }

private:
    Painting* _origin;
    int32_t _width;
    int32_t _height;
};

}  // namespace CoreMechanic::Paintings
