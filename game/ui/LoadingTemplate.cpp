#include "game/ui/LoadingTemplate.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/GameLoader.h"
#include "game/ui/PanelParts.h"
#include "game/ui/UITemplates.h"

namespace GameUI {

namespace {

using PanelParts::Fields;

// The loading screen: a camera clearing to "backdrop"; a screen-space canvas ("referenceResolution",
// "matchWidthOrHeight", "sortingOrder"); a "title" label; the "bar" (a card: the scale the marks sit on);
// "steps": "count" marks of "size", tinted in turn by "colors", showing "deactivated" until lit, then
// "activated" (icon names); "minLoadingTime" (seconds) and "loadingCurve".
void BuildGameLoader(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    MakeScreenCanvas(root, read);

    auto& resources = root.AddComponent<PanelParts::PanelResources>(&context.library);
    PanelParts::Builder build{context.scene, resources};
    Engine::GameObject& cameraObject = build.Object("Camera", root.transform());
    cameraObject.AddComponent<Engine::Camera>().SetBackgroundColor(read.Color("backdrop"));

    build.Label(root.transform(), read.Child("title"));
    Engine::GameObject& bar = build.Card(root.transform(), read.Child("bar"));
    auto& background = *bar.GetComponent<Engine::RectTransform>();
    const float width = background.sizeDelta().x;

    const Fields stepsData = read.Child("steps");
    const int count = stepsData.Int("count", 1, 64);
    const glm::vec2 size = stepsData.Size("size");
    const std::vector<Engine::Color> colors = stepsData.Colors("colors");
    GameLoader::Settings settings;
    settings.deactivatedStep = &resources.Icon(stepsData, "deactivated");
    settings.activatedStep = &resources.Icon(stepsData, "activated");
    for (int i = 0; i < count; ++i) {
        Engine::GameObject& step = build.Object("Step", bar.transform());
        auto& rect = step.AddComponent<Engine::RectTransform>();
        // Anchored at the bar's left end; the marks' centres spread evenly over its width.
        rect.SetAnchorMin(glm::vec2(0.0f, 0.5f));
        rect.SetAnchorMax(glm::vec2(0.0f, 0.5f));
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(glm::vec2(width * (static_cast<float>(i) + 0.5f) / static_cast<float>(count), 0.0f));
        auto& image = step.AddComponent<Engine::Image>();
        image.SetSprite(settings.deactivatedStep);
        image.SetColor(colors[static_cast<size_t>(i) % colors.size()]);
        image.SetRaycastTarget(false);
        settings.steps.push_back(&image);
    }
    settings.background = &background;
    settings.minLoadingTime = read.NonNegative("minLoadingTime");
    settings.loadingCurve = read.Curve("loadingCurve");
    root.AddComponent<GameLoader>().SetSettings(std::move(settings));
}

}  // namespace

void RegisterLoadingTemplate(Engine::TemplateLibrary& library) { library.Register("GameLoader", BuildGameLoader); }

}  // namespace GameUI
