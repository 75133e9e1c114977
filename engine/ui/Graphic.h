#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIQuad.h"

namespace Engine {

class Canvas;
class Material;
class RectTransform;
class Texture;

// Base of every drawn UI element: a tint colour (its alpha fades the element) and whether pointer
// presses can land on it.
//
// A canvas draws a graphic by asking it for quads (PopulateQuads) inside the rectangle of the
// RectTransform on its object, then clipping and batching them with mainTexture(). A graphic whose
// object has no RectTransform draws nothing. Keeping the geometry a plain list of quads lets later
// effects rewrite it between PopulateQuads and the batch without knowing the graphic's type: every
// enabled IMeshModifier component on the graphic's object does so (see MeshModifier.h).
//
// Built quads are kept until the graphic is told they are stale (SetVerticesDirty, which every setter
// that changes the geometry calls) or its rectangle changes.
//
// Two colours multiply into what is drawn: color() (the element's own, template data and fades) and
// tint() (set by a Selectable that uses this graphic as its target, for its pressed and disabled looks;
// white by default). Changing one never touches the other.
class Graphic : public Component {
public:
    const Color& color() const { return _color; }
    void SetColor(const Color& color) {
        _color = color;
        SetVerticesDirty();
    }
    // Pointer presses over the graphic stop at it (EventSystem) when true; when false they go through it
    // to whatever lies below.
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool value) { _raycastTarget = value; }

    // The colour of a Selectable's state, multiplied into every quad at draw time.
    const Color& tint() const { return _tint; }
    void SetTint(const Color& tint) { _tint = tint; }

    // The texture every quad samples (null: white, so the quads show their colour alone).
    virtual Texture* mainTexture() const { return nullptr; }
    // True when mainTexture() is single-channel coverage (a font atlas): its red channel is alpha.
    virtual bool mainTextureIsCoverage() const { return false; }

    // What the quads are drawn with in place of the canvas's default ("UI/Sprite"); null for the default.
    // Not owned. It draws its pass named like the canvas's mode ("Screen" / "World"), or pass 0, with
    // mainTexture() as "_MainTex" and the quads' colour as the vertex colour.
    Material* material() const { return _material; }
    void SetMaterial(Material* material) { _material = material; }

    // Appends what the graphic shows inside `rect` (its RectTransform's rect, in its object's local
    // coordinates) as quads in the same space. The base graphic is one quad over the rect in its colour.
    virtual void PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const;

    // The quads as drawn (before clipping and tint): PopulateQuads over the current rect, then the mesh
    // modifiers on the object. Rebuilt only after SetVerticesDirty or a change of the rect.
    const std::vector<UIQuad>& quads() const;

    // Marks the built quads stale, so the next draw (or raycast) builds them again. Mesh modifiers call
    // it when their settings change; graphics call it from their own setters.
    void SetVerticesDirty() { _quadsDirty = true; }

    // The RectTransform on the same object, or null (then the graphic has no size and draws nothing).
    RectTransform* rectTransform() const;
    // The nearest enabled Canvas on this object or above it (the one that draws it), or null.
    Canvas* canvas() const;

private:
    Color _color = Color::White();
    Color _tint = Color::White();
    Material* _material = nullptr;
    bool _raycastTarget = true;
    mutable std::vector<UIQuad> _quads;
    mutable Rect _quadsRect;
    mutable int _quadsModifiers = 0;
    mutable bool _quadsDirty = true;
};

}  // namespace Engine
