#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace Engine {

// Base of every drawn UI element: a tint colour (its alpha fades the element) and whether pointer
// presses can land on it.
class Graphic : public Component {
public:
    const Color& color() const { return _color; }
    void SetColor(const Color& color) {
        _color = color;
        SetVerticesDirty();
    }
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool value) { _raycastTarget = value; }

protected:
    // Drawn elements rebuild their geometry when told.
    virtual void SetVerticesDirty() {}

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};

}  // namespace Engine
