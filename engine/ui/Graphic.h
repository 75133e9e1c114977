#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIQuad.h"

namespace Engine {

class RectTransform;
class Texture;

// Base of every drawn UI element: a tint colour (its alpha fades the element) and whether pointer
// presses can land on it.
//
// A canvas draws a graphic by asking it for quads (PopulateQuads) inside the rectangle of the
// RectTransform on its object, then clipping and batching them with mainTexture(). A graphic whose
// object has no RectTransform draws nothing. Keeping the geometry a plain list of quads lets later
// effects rewrite it between PopulateQuads and the batch without knowing the graphic's type.
class Graphic : public Component {
public:
    const Color& color() const { return _color; }
    void SetColor(const Color& color) {
        _color = color;
        SetVerticesDirty();
    }
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool value) { _raycastTarget = value; }

    // The texture every quad samples (null: white, so the quads show their colour alone).
    virtual Texture* mainTexture() const { return nullptr; }

    // Appends what the graphic shows inside `rect` (its RectTransform's rect, in its object's local
    // coordinates) as quads in the same space. The base graphic is one quad over the rect in its colour.
    virtual void PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const;

    // The RectTransform on the same object, or null (then the graphic has no size and draws nothing).
    RectTransform* rectTransform() const;

protected:
    // Drawn elements rebuild their geometry when told.
    virtual void SetVerticesDirty() {}

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};

}  // namespace Engine
