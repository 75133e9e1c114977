#include "game/paintings/PaintingCanvasTemplate.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/math/AnimationCurve.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/GraphicsError.h"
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
#include "foundation/ConfigLoader.h"
#include "game/paintings/PaintingCanvasUI.h"

namespace CoreMechanic::Paintings {

namespace {

using Engine::TemplateError;
using nlohmann::json;

// Reads fields of one template file with errors that name it.
struct Reader {
    const std::filesystem::path& file;

    const json& At(const json& object, const char* key, const std::string& where) const {
        const auto it = object.find(key);
        if (it == object.end()) {
            throw TemplateError(file.string() + ": " + where + key + ": missing");
        }
        return *it;
    }
    float Number(const json& object, const char* key, const std::string& where = "") const {
        const json& v = At(object, key, where);
        if (!v.is_number()) {
            throw TemplateError(file.string() + ": " + where + key + ": not a number");
        }
        return v.get<float>();
    }
    glm::vec2 Pair(const json& object, const char* key, const std::string& where = "") const {
        const json& v = At(object, key, where);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            throw TemplateError(file.string() + ": " + where + key + ": not a pair of numbers");
        }
        return {v[0].get<float>(), v[1].get<float>()};
    }
    glm::vec3 Triple(const json& object, const char* key, glm::vec3 fallback) const {
        const auto it = object.find(key);
        if (it == object.end()) {
            return fallback;
        }
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
            !(*it)[2].is_number()) {
            throw TemplateError(file.string() + ": " + key + ": not three numbers");
        }
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    }
    Engine::Color Color(const json& object, const char* key, const std::string& where = "") const {
        const json& v = At(object, key, where);
        Engine::Color c;
        if (!v.is_string() || !Configs::ConfigLoader::ParseHexColor(v.get<std::string>(), c)) {
            throw TemplateError(file.string() + ": " + where + key + ": not a colour \"#RRGGBB[AA]\"");
        }
        return c;
    }
    const json& Object(const json& object, const char* key) const {
        const json& v = At(object, key, "");
        if (!v.is_object()) {
            throw TemplateError(file.string() + ": " + key + ": not an object");
        }
        return v;
    }
    std::string Text(const json& object, const char* key, const std::string& where) const {
        const json& v = At(object, key, where);
        if (!v.is_string()) {
            throw TemplateError(file.string() + ": " + where + key + ": not a string");
        }
        return v.get<std::string>();
    }
};

// The panel's own pictures, kept with it.
class PanelTextures : public Engine::Component {
public:
    Engine::Texture2D& Load(const Reader& read, const json& object, const std::string& where) {
        const std::string name = read.Text(object, "texture", where);
        const std::filesystem::path file = std::filesystem::path(Engine::Application::assetsPath()) / (name + ".png");
        try {
            _textures.push_back(Engine::Texture2D::FromFile(file));
        } catch (const Engine::GraphicsError& e) {
            throw TemplateError(read.file.string() + ": " + where + "texture: " + e.what());
        }
        _textures.back()->SetName(name);
        _textures.back()->SetWrapMode(Engine::TextureWrapMode::Clamp);
        return *_textures.back();
    }

private:
    std::vector<std::unique_ptr<Engine::Texture2D>> _textures;
};

Engine::RectTransform& AddRect(Engine::GameObject& object, glm::vec2 size) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(size);
    return rect;
}

template <class G>
G& AddLayer(Engine::Scene& scene, Engine::Transform& parent, const char* name, glm::vec2 size,
            glm::vec2 offset = glm::vec2(0.0f)) {
    Engine::GameObject& object = scene.CreateGameObject(name, &parent);
    AddRect(object, size).SetAnchoredPosition(offset);
    return object.AddComponent<G>();
}

void Build(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Reader read{context.file};
    Engine::Scene& scene = context.scene;
    Engine::Transform& panel = root.transform();
    panel.SetLocalPosition(read.Triple(data, "position", glm::vec3(0.0f)));
    panel.SetLocalEulerAngles(read.Triple(data, "rotation", glm::vec3(0.0f)));
    panel.SetLocalScale(read.Triple(data, "scale", glm::vec3(1.0f)));

    const glm::vec2 size = read.Pair(data, "size");
    if (size.x <= 0.0f || size.y <= 0.0f) {
        throw TemplateError(context.file.string() + ": size: both sides must be above 0");
    }
    auto& textures = root.AddComponent<PanelTextures>();
    root.AddComponent<Engine::Canvas>().SetRenderMode(Engine::RenderMode::WorldSpace);
    AddRect(root, size);

    const json& card = read.Object(data, "card");
    const float margin = read.Number(card, "margin", "card.");
    const glm::vec2 cardSize = size + glm::vec2(2.0f * margin);
    AddLayer<Engine::Image>(scene, panel, "Shadow", cardSize, read.Pair(card, "shadowOffset", "card."))
        .SetColor(read.Color(card, "shadowColor", "card."));
    AddLayer<Engine::Image>(scene, panel, "Card", cardSize).SetColor(read.Color(card, "color", "card."));

    PaintingCanvasUI::Layers layers;
    layers.mainLayer = &AddLayer<Engine::RawImage>(scene, panel, "Main", size);
    layers.effectLayer = &AddLayer<Engine::Image>(scene, panel, "Effect", size);
    layers.linesLayer = &AddLayer<Engine::Image>(scene, panel, "Lines", size);
    // The bar lives in a layer with the main layer's frame, clipped to the picture.
    layers.highlightLayer = &AddLayer<Engine::RawImage>(scene, panel, "HighlightLayer", size);
    layers.highlightLayer->SetColor(Engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    layers.highlightLayer->gameObject().AddComponent<Engine::RectMask2D>();
    const json& highlight = read.Object(data, "highlight");
    auto& bar = AddLayer<Engine::Image>(scene, layers.highlightLayer->transform(), "Highlight",
                                        read.Pair(highlight, "size", "highlight."));
    bar.SetSprite(&textures.Load(read, highlight, "highlight."));
    bar.SetColor(read.Color(highlight, "color", "highlight."));
    bar.SetRaycastTarget(false);
    layers.highlight = bar.rectTransform();
    // Parked outside the picture until the sweep.
    bar.transform().SetLocalPosition(glm::vec3(-size.x, size.y, 0.0f));
    layers.highlightTime = read.Number(data, "highlightTime");
    if (layers.highlightTime < 0.0f) {
        throw TemplateError(context.file.string() + ": highlightTime: must not be negative");
    }

    const json& starsData = read.Object(data, "stars");
    Engine::GameObject& starsObject = scene.CreateGameObject("Stars", &panel);
    // Local -z is off the ground, towards the camera; the emitter's box lies over the picture, its y
    // along the panel's normal.
    starsObject.transform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -read.Number(starsData, "height", "stars.")));
    starsObject.transform().SetLocalEulerAngles(glm::vec3(-90.0f, 0.0f, 0.0f));
    auto& stars = starsObject.AddComponent<Engine::ParticleSystem>();
    stars.main.loop = true;
    const glm::vec2 lifetime = read.Pair(starsData, "lifetime", "stars.");
    const glm::vec2 starSize = read.Pair(starsData, "size", "stars.");
    const glm::vec2 speed = read.Pair(starsData, "speed", "stars.");
    stars.main.startLifetime = {lifetime.x, lifetime.y};
    stars.main.startSize = {starSize.x, starSize.y};
    stars.main.startSpeed = {speed.x, speed.y};
    stars.main.startRotation = {0.0f, 45.0f};
    stars.main.startColor = read.Color(starsData, "color", "stars.");
    stars.main.gravity = glm::vec3(0.0f, -read.Number(starsData, "gravity", "stars."), 0.0f);
    stars.emission.rateOverTime = read.Number(starsData, "rate", "stars.");
    stars.shape.boxSize = glm::vec3(size.x, 0.0f, size.y);
    // Twinkle: grow in, shrink out.
    stars.sizeOverLifetime.size = Engine::AnimationCurve({{0.0f, 0.0f}, {0.3f, 1.0f}, {1.0f, 0.0f}});
    stars.renderer.texture = &textures.Load(read, starsData, "stars.");
    layers.stars = &stars;

    root.AddComponent<PaintingCanvasUI>().SetLayers(layers);
}

}  // namespace

void RegisterPaintingCanvasTemplate(Engine::TemplateLibrary& library) { library.Register("PaintingCanvas", Build); }

}  // namespace CoreMechanic::Paintings
