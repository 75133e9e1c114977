#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void Graphic::PopulateQuads(const Rect& rect, std::vector<UIQuad>& quads) const {
    quads.push_back({rect, Rect(0.0f, 0.0f, 1.0f, 1.0f), color()});
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

}  // namespace Engine
