#include "game/paintings/PaintingCanvasTemplate.h"

#include <memory>
#include <string>

#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/math/AnimationCurve.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "foundation/TemplateReader.h"
#include "game/paintings/PaintingCanvasUI.h"

namespace CoreMechanic::Paintings {

namespace {

using nlohmann::json;

// The panel's own pictures, kept with it.
class PanelTextures : public Engine::Component {
public:
    // Reads the "texture" field of whichever section it is given, so the highlight and the stars
    // each pass their own child reader.
    Engine::Texture2D& Load(const Tools::TemplateReader& read) {
        _textures.push_back(read.Texture("texture"));
        return *_textures.back();
    }

private:
    // Held by pointer so that a texture keeps its address when the vector grows: the bar's picture
    // stays valid after the stars' picture is added.
    std::vector<std::unique_ptr<Engine::Texture2D>> _textures;
};

Engine::RectTransform& AddRect(Engine::GameObject& object, glm::vec2 size) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(size);
    return rect;
}

// Creates a child object, sizes and places its rectangle, then adds the graphic G and returns it
// for the caller to colour or store. Only the shadow passes an offset.
template <class G>
G& AddLayer(Engine::Scene& scene, Engine::Transform& parent, const char* name, glm::vec2 size,
            glm::vec2 offset = glm::vec2(0.0f)) {
    Engine::GameObject& object = scene.CreateGameObject(name, &parent);
    AddRect(object, size).SetAnchoredPosition(offset);
    return object.AddComponent<G>();
}

void Build(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Tools::TemplateReader read(data, context.file);
    Engine::Scene& scene = context.scene;
    Engine::Transform& panel = root.transform();
    panel.SetLocalPosition(read.Triple("position", glm::vec3(0.0f)));
    panel.SetLocalEulerAngles(read.Triple("rotation", glm::vec3(0.0f)));
    panel.SetLocalScale(read.Triple("scale", glm::vec3(1.0f)));

    const glm::vec2 size = read.Pair("size");
    if (size.x <= 0.0f || size.y <= 0.0f) {
        read.Fail("size", "both sides must be above 0");
    }
    auto& textures = root.AddComponent<PanelTextures>();
    root.AddComponent<Engine::Canvas>().SetRenderMode(Engine::RenderMode::WorldSpace);
    AddRect(root, size);

    const Tools::TemplateReader card = read.Child("card");
    const float margin = card.Number("margin");
    const glm::vec2 cardSize = size + glm::vec2(2.0f * margin);
    AddLayer<Engine::Image>(scene, panel, "Shadow", cardSize, card.Pair("shadowOffset"))
        .SetColor(card.Color("shadowColor"));
    AddLayer<Engine::Image>(scene, panel, "Card", cardSize).SetColor(card.Color("color"));

    PaintingCanvasUI::Layers layers;
    layers.mainLayer = &AddLayer<Engine::RawImage>(scene, panel, "Main", size);
    layers.effectLayer = &AddLayer<Engine::Image>(scene, panel, "Effect", size);
    layers.linesLayer = &AddLayer<Engine::Image>(scene, panel, "Lines", size);
    // The bar lives in a layer with the main layer's frame, clipped to the picture.
    layers.highlightLayer = &AddLayer<Engine::RawImage>(scene, panel, "HighlightLayer", size);
    layers.highlightLayer->SetColor(Engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    layers.highlightLayer->gameObject().AddComponent<Engine::RectMask2D>();
    const Tools::TemplateReader highlight = read.Child("highlight");
    auto& bar = AddLayer<Engine::Image>(scene, layers.highlightLayer->transform(), "Highlight",
                                        highlight.Pair("size"));
    bar.SetSprite(&textures.Load(highlight));
    bar.SetColor(highlight.Color("color"));
    bar.SetRaycastTarget(false);
    layers.highlight = bar.rectTransform();
    // The band of the picture runs from its top-left to its bottom-right corner; turned a quarter, it
    // lies across the sweep (top-left to bottom-right of the picture) instead of along it.
    bar.transform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, 90.0f));
    // Parked outside the picture, and hidden, until the sweep.
    bar.transform().SetLocalPosition(glm::vec3(-size.x, size.y, 0.0f));
    bar.gameObject().SetActive(false);
    layers.highlightTime = read.Number("highlightTime");
    if (layers.highlightTime < 0.0f) {
        read.Fail("highlightTime", "must not be negative");
    }

    const Tools::TemplateReader starsData = read.Child("stars");
    Engine::GameObject& starsObject = scene.CreateGameObject("Stars", &panel);
    // Local -z is off the ground, towards the camera; the emitter's box lies over the picture, its y
    // along the panel's normal.
    starsObject.transform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -starsData.Number("height")));
    starsObject.transform().SetLocalEulerAngles(glm::vec3(-90.0f, 0.0f, 0.0f));
    auto& stars = starsObject.AddComponent<Engine::ParticleSystem>();
    stars.main.loop = true;
    const glm::vec2 lifetime = starsData.Pair("lifetime");
    const glm::vec2 starSize = starsData.Pair("size");
    const glm::vec2 speed = starsData.Pair("speed");
    stars.main.startLifetime = {lifetime.x, lifetime.y};
    stars.main.startSize = {starSize.x, starSize.y};
    stars.main.startSpeed = {speed.x, speed.y};
    stars.main.startRotation = {0.0f, glm::radians(45.0f)};
    stars.main.startColor = starsData.Color("color");
    stars.main.gravity = glm::vec3(0.0f, -starsData.Number("gravity"), 0.0f);
    stars.emission.rateOverTime = starsData.Number("rate");
    stars.shape.boxSize = glm::vec3(size.x, 0.0f, size.y);
    // Twinkle: grow in, shrink out.
    stars.sizeOverLifetime.size = Engine::AnimationCurve({{0.0f, 0.0f}, {0.3f, 1.0f}, {1.0f, 0.0f}});
    stars.renderer.texture = &textures.Load(starsData);
    layers.stars = &stars;

    auto& view = root.AddComponent<PaintingCanvasUI>();
    view.SetLayers(layers);
    // The colour guide over the unpainted regions: "strength" of the flat tint, "hatch" added on the
    // stripes, which are "stripe" mask pixels apart.
    const Tools::TemplateReader guideData = read.Child("guide");
    PaintingCanvasUI::Guide guide;
    guide.strength = guideData.Number("strength");
    guide.hatch = guideData.Number("hatch");
    guide.stripe = guideData.Number("stripe");
    if (guide.strength < 0.0f || guide.strength + guide.hatch > 1.0f || guide.hatch < 0.0f) {
        guideData.Fail("strength", "strength and hatch must not be negative nor add up to more than 1");
    }
    if (guide.stripe < 1.0f) {
        guideData.Fail("stripe", "must be at least 1 pixel");
    }
    view.SetGuide(guide);
    // The colour symbols, optional: the atlas "texture", "tiles" across the picture's width, and how
    // strongly the symbols' "ink" shows (0 to 1).
    if (read.Has("symbols")) {
        const Tools::TemplateReader symbolsData = read.Child("symbols");
        PaintingCanvasUI::Symbols symbols;
        symbols.tiles = symbolsData.Number("tiles");
        symbols.ink = symbolsData.Number("ink");
        if (!(symbols.tiles >= 1.0f)) {
            symbolsData.Fail("tiles", "must be at least 1");
        }
        if (!(symbols.ink >= 0.0f && symbols.ink <= 1.0f)) {
            symbolsData.Fail("ink", "must be between 0 and 1");
        }
        symbols.atlas = &textures.Load(symbolsData);
        view.SetSymbols(symbols);
    }
}

}  // namespace

// Build is local to this file, so this registration is how the rest of the program reaches it.
void RegisterPaintingCanvasTemplate(Engine::TemplateLibrary& library) { library.Register("PaintingCanvas", Build); }

}  // namespace CoreMechanic::Paintings
