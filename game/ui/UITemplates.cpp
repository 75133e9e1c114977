#include "game/ui/UITemplates.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/AnimationCurve.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/TemplateReader.h"
#include "game/ui/GalleryPanel.h"
#include "game/ui/LevelUI.h"
#include "game/ui/TapHint.h"
#include "game/ui/NextButton.h"
#include "game/ui/PanelParts.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/SafeArea.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/UIFlippable.h"
#include "game/ui/WinBanner.h"

namespace GameUI {

namespace {

using nlohmann::json;
using Tools::TemplateReader;

// The pictures of one panel (icons from files, the soft round shapes drawn here), shared through the
// library by every copy of every panel (a next button shown again reads and draws nothing), and held by
// the copy as long as it lives.
class UITextures : public Engine::Component {
public:
    explicit UITextures(Engine::TemplateLibrary& shared) : _shared(shared) {}

    Engine::Texture2D& Load(const TemplateReader& read, std::string_view key) {
        _textures.push_back(PanelParts::SharedTexture(&_shared, read, key));
        return *_textures.back();
    }
    // The disc of that softness, "#" before its key so that it cannot take a picture's place.
    Engine::Texture2D& Disc(const char* key, float softness) {
        _textures.push_back(_shared.Shared<Engine::Texture2D>(key, [softness] { return MakeDisc(softness); }));
        return *_textures.back();
    }

private:
    // A white disc on transparent, its edge faded over `softness` (a fraction of the radius): what the
    // pill slices stretch into bars and buttons, and, soft, into their shadows.
    static std::unique_ptr<Engine::Texture2D> MakeDisc(float softness) {
        constexpr int Size = 128;
        auto texture = std::make_unique<Engine::Texture2D>(Size, Size);
        std::vector<Engine::Color> pixels(static_cast<size_t>(Size * Size));
        const float radius = Size * 0.5f;
        const float fade = std::max(1.0f, softness * radius);
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                const float d = std::hypot(x + 0.5f - radius, y + 0.5f - radius);
                // Inside the disc of radius - fade/2 .. radius + fade/2 the alpha falls from 1 to 0.
                const float a = std::clamp((radius - 0.5f * fade - d) / fade + 0.5f, 0.0f, 1.0f);
                pixels[static_cast<size_t>(y * Size + x)] = Engine::Color(1.0f, 1.0f, 1.0f, a * a * (3.0f - 2.0f * a));
            }
        }
        texture->SetPixels(pixels);
        texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
        texture->SetName("UI/Disc");
        return texture;
    }

    Engine::TemplateLibrary& _shared;
    std::vector<std::shared_ptr<Engine::Texture2D>> _textures;
};

// Cuts a disc picture into a pill over any rectangle: two half-disc caps as wide as half the height, the
// disc's middle column stretched between them, so the round ends keep their shape at any width.
class PillSlices : public Engine::Component, public Engine::IMeshModifier {
public:
    void ModifyQuads(const Engine::Rect&, std::vector<Engine::UIQuad>& quads) override {
        // Into a kept buffer, swapped with the graphic's: a pill that pops or pulses is rebuilt every frame,
        // and the two buffers keep their room, so that costs no allocation.
        std::vector<Engine::UIQuad>& out = _out;
        out.clear();
        for (const Engine::UIQuad& q : quads) {
            const Engine::Rect& r = q.rect;
            const float cap = std::min(r.width, r.height) * 0.5f;
            const float u = q.uv.x;
            const float w = q.uv.width;
            out.push_back({Engine::Rect(r.x, r.y, cap, r.height), Engine::Rect(u, q.uv.y, 0.5f * w, q.uv.height), q.color});
            if (r.width > 2.0f * cap) {
                out.push_back({Engine::Rect(r.x + cap, r.y, r.width - 2.0f * cap, r.height),
                               Engine::Rect(u + 0.5f * w, q.uv.y, 0.0f, q.uv.height), q.color});
            }
            out.push_back({Engine::Rect(r.xMax() - cap, r.y, cap, r.height),
                           Engine::Rect(u + 0.5f * w, q.uv.y, 0.5f * w, q.uv.height), q.color});
        }
        quads.swap(out);
    }

private:
    std::vector<Engine::UIQuad> _out;
};

struct Build {
    Engine::Scene& scene;
    UITextures& textures;
    Engine::Texture2D* disc = nullptr;
    Engine::Texture2D* softDisc = nullptr;

    Engine::Texture2D& Disc() { return *(disc != nullptr ? disc : disc = &textures.Disc("#UI/Disc", 0.03f)); }
    Engine::Texture2D& SoftDisc() {
        return *(softDisc != nullptr ? softDisc : softDisc = &textures.Disc("#UI/SoftDisc", 0.6f));
    }

    // "anchorMin", "anchorMax", "pivot" (default the centre), "size" (added to the anchor box),
    // "position" (of the pivot from its anchor point; default 0).
    static Engine::RectTransform& Place(Engine::GameObject& object, const TemplateReader& read) {
        auto* rect = object.GetComponent<Engine::RectTransform>();
        if (rect == nullptr) {
            rect = &object.AddComponent<Engine::RectTransform>();
        }
        rect->SetAnchorMin(read.Pair("anchorMin"));
        rect->SetAnchorMax(read.Pair("anchorMax"));
        rect->SetPivot(read.Pair("pivot", glm::vec2(0.5f)));
        rect->SetSizeDelta(read.Pair("size"));
        rect->SetAnchoredPosition(read.Pair("position", glm::vec2(0.0f)));
        return *rect;
    }
    // A child filling its parent, offset by `offset`.
    Engine::GameObject& Filling(Engine::Transform& parent, const char* name, glm::vec2 offset = glm::vec2(0.0f)) {
        Engine::GameObject& object = scene.CreateGameObject(name, &parent);
        object.AddComponent<Engine::RectTransform>().StretchOverParent(glm::vec2(0.0f), offset);
        return object;
    }
    // A pill's soft shadow (its "shadow": {"color", "offset", "spread" (optional, default 0: how far it
    // reaches past the pill on every side, so its soft edge shows around it)}, optional), filling
    // `parent`: made before the pill so that the pill covers it.
    void ShadowOf(Engine::Transform& parent, const TemplateReader& read) {
        if (!read.Has("shadow")) {
            return;
        }
        const TemplateReader shadow = read.Child("shadow");
        Engine::GameObject& s = Filling(parent, "Shadow", shadow.Pair("offset"));
        if (shadow.Has("spread")) {
            s.GetComponent<Engine::RectTransform>()->SetSizeDelta(glm::vec2(2.0f * shadow.NonNegative("spread")));
        }
        auto& image = s.AddComponent<Engine::Image>();
        image.SetSprite(&SoftDisc());
        image.SetColor(shadow.Color("color"));
        image.SetRaycastTarget(false);
        s.AddComponent<PillSlices>();
    }
    // A pill in "color" over `object`'s rectangle.
    Engine::Image& Pill(Engine::GameObject& object, const TemplateReader& read) {
        auto& image = object.AddComponent<Engine::Image>();
        image.SetSprite(&Disc());
        image.SetColor(read.Color("color"));
        object.AddComponent<PillSlices>();
        return image;
    }
    // A text element: the placement fields, "fontSize", "color", "align" (left, center, right; default
    // center), centred vertically.
    Engine::Text& Label(Engine::Transform& parent, const char* name, const TemplateReader& read) {
        Engine::GameObject& object = scene.CreateGameObject(name, &parent);
        Place(object, read);
        auto& text = object.AddComponent<Engine::Text>();
        text.SetFontSize(read.NonNegative("fontSize"));
        text.SetColor(read.Color("color"));
        text.SetAlignment({read.Align("align"), Engine::VerticalAlignment::Middle});
        text.SetWrap(false);
        text.SetRaycastTarget(false);
        return text;
    }
    // A round button: the placement fields, "face" (a pill), "icon": {"texture", "color", "size",
    // "flipHorizontal", "flipVertical" (optional)}. The button's own object turns and scales; its face,
    // shadow and icon are children.
    Engine::Button& RoundButton(Engine::Transform& parent, const char* name, const TemplateReader& read) {
        Engine::GameObject& object = scene.CreateGameObject(name, &parent);
        Place(object, read);
        const TemplateReader faceData = read.Child("face");
        ShadowOf(object.transform(), faceData);
        Engine::Image& face = Pill(Filling(object.transform(), "Face"), faceData);
        const TemplateReader iconData = read.Child("icon");
        Engine::GameObject& iconObject = scene.CreateGameObject("Icon", &object.transform());
        auto& iconRect = iconObject.AddComponent<Engine::RectTransform>();
        iconRect.SetSizeDelta(iconData.Size("size"));
        auto& icon = iconObject.AddComponent<Engine::Image>();
        icon.SetSprite(&textures.Load(iconData, "texture"));
        icon.SetColor(iconData.Color("color"));
        icon.SetRaycastTarget(false);
        const bool flipH = iconData.Bool("flipHorizontal", false);
        const bool flipV = iconData.Bool("flipVertical", false);
        if (flipH || flipV) {
            auto& flip = iconObject.AddComponent<UIFlippable>();
            flip.SetHorizontal(flipH);
            flip.SetVertical(flipV);
        }
        auto& button = object.AddComponent<Engine::Button>();
        button.SetTargetGraphic(&face);
        return button;
    }
};

// The UI root: a screen-space canvas ("referenceResolution", "matchWidthOrHeight", "sortingOrder") with
// a "SafeArea" child that fills the part of the screen nothing covers.
void BuildCanvas(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    MakeScreenCanvas(root, read);
    Engine::GameObject& safe = context.scene.CreateGameObject("SafeArea", &root.transform());
    safe.AddComponent<Engine::RectTransform>().StretchOverParent();
    safe.AddComponent<SafeArea>();
}

// The level HUD: the panel's placement fields, "levelText" (a label), "settingsButton", "restartButton"
// and, optionally, "galleryButton" (round buttons).
void BuildLevelUI(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Build build{context.scene, root.AddComponent<UITextures>(context.library)};
    Build::Place(root, read);
    root.AddComponent<SafeAreaAnchors>();  // below a notch
    LevelUI::Widgets widgets;
    widgets.levelText = &build.Label(root.transform(), "LevelText", read.Child("levelText"));
    widgets.settingsButton = &build.RoundButton(root.transform(), "SettingsButton", read.Child("settingsButton"));
    widgets.restartButton = &build.RoundButton(root.transform(), "RestartButton", read.Child("restartButton"));
    if (read.Has("galleryButton")) {
        widgets.galleryButton = &build.RoundButton(root.transform(), "GalleryButton", read.Child("galleryButton"));
    }
    root.AddComponent<LevelUI>().SetWidgets(widgets);
}

// The progress bar: the panel's placement fields, "track" (a pill over the whole bar), "fill" (placement
// fields and "color": the growing pill; its left margin is mirrored on the right for the full bar) and
// "progressText" (a label over the bar).
void BuildProgressBar(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Build build{context.scene, root.AddComponent<UITextures>(context.library)};
    Build::Place(root, read);
    root.AddComponent<SafeAreaAnchors>();  // below a notch, with the level row
    const TemplateReader trackData = read.Child("track");
    build.ShadowOf(root.transform(), trackData);
    build.Pill(build.Filling(root.transform(), "Track"), trackData).SetRaycastTarget(false);
    const TemplateReader fillData = read.Child("fill");
    const glm::vec2 anchorMin = fillData.Pair("anchorMin");
    if (anchorMin.x < 0.0f || anchorMin.x >= 0.5f) {
        fillData.Fail("anchorMin", "x must be in 0..0.5, the bar's left margin");
    }
    Engine::GameObject& fillObject = context.scene.CreateGameObject("Fill", &root.transform());
    Build::Place(fillObject, fillData);
    Engine::Image& fill = build.Pill(fillObject, fillData);
    fill.SetRaycastTarget(false);
    Engine::Text& text = build.Label(root.transform(), "ProgressText", read.Child("progressText"));
    root.AddComponent<ProgressBar>().SetWidgets(fill, text);
}

// The next button: the panel's placement fields, "button" (a round button), "scaleTime", "shrinkTime"
// (seconds) and "curve" (the pop-up's easing over 0..1).
void BuildNextButton(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Build build{context.scene, root.AddComponent<UITextures>(context.library)};
    Build::Place(root, read);
    NextButton::Settings settings;
    settings.button = &build.RoundButton(root.transform(), "Button", read.Child("button"));
    settings.scaleTime = read.NonNegative("scaleTime");
    settings.shrinkTime = read.NonNegative("shrinkTime");
    settings.curve = read.Curve("curve");
    root.AddComponent<NextButton>().SetSettings(std::move(settings));
}

// The notice that progress cannot be saved: the panel's placement fields, "body" (a pill over the whole
// panel, shown only with the notice) and "text" (a label on it).
void BuildSaveNotice(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Build build{context.scene, root.AddComponent<UITextures>(context.library)};
    Build::Place(root, read);
    const TemplateReader bodyData = read.Child("body");
    Engine::GameObject& body = build.Filling(root.transform(), "Body");
    build.ShadowOf(body.transform(), bodyData);
    build.Pill(build.Filling(body.transform(), "Face"), bodyData).SetRaycastTarget(false);
    Engine::Text& text = build.Label(body.transform(), "Text", read.Child("text"));
    root.AddComponent<SaveNotice>().SetWidgets(body, text);
}

// The word over a finished painting: the panel's placement fields, "body" (a pill with its shadow, which
// pops and fades with the word), "text" (a label on it), "words" (the list a win draws from), "popTime",
// "holdTime", "fadeTime" (seconds), "fadeScale", "curve" (the pop-up's easing) and "confettiEffect" (the
// burst that goes with it). Its "active": false keeps it hidden until a win shows it.
void BuildWinBanner(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Build build{context.scene, root.AddComponent<UITextures>(context.library)};
    Build::Place(root, read);
    WinBanner::Settings settings;
    Engine::GameObject& body = build.Filling(root.transform(), "Body");
    const TemplateReader bodyData = read.Child("body");
    build.ShadowOf(body.transform(), bodyData);
    build.Pill(build.Filling(body.transform(), "Face"), bodyData).SetRaycastTarget(false);
    settings.text = &build.Label(body.transform(), "Text", read.Child("text"));
    body.GetComponentsInChildren(settings.graphics);
    settings.body = &body.transform();
    settings.words = read.Names("words");
    if (settings.words.empty()) {
        read.Fail("words", "must list at least one word");
    }
    settings.popTime = read.NonNegative("popTime");
    settings.holdTime = read.NonNegative("holdTime");
    settings.fadeTime = read.NonNegative("fadeTime");
    settings.fadeScale = read.Positive("fadeScale");
    settings.curve = read.Curve("curve");
    settings.confettiEffect = read.Text("confettiEffect");
    root.AddComponent<WinBanner>().SetSettings(std::move(settings));
}

}  // namespace

void MakeScreenCanvas(Engine::GameObject& root, const TemplateReader& read) {
    root.AddComponent<Engine::RectTransform>();
    auto& canvas = root.AddComponent<Engine::Canvas>();
    canvas.SetRenderMode(Engine::RenderMode::ScreenSpaceOverlay);
    const glm::vec2 reference = read.Size("referenceResolution");
    if (!(reference.x > 0.0f && reference.y > 0.0f)) {
        read.Fail("referenceResolution", "both sides must be above 0");
    }
    canvas.SetReferenceResolution(reference);
    canvas.SetMatchWidthOrHeight(read.Unit("matchWidthOrHeight"));
    canvas.SetSortingOrder(read.Int("sortingOrder"));
}

void RegisterUITemplates(Engine::TemplateLibrary& library) {
    library.Register("UICanvas", BuildCanvas);
    library.Register("LevelUI", BuildLevelUI);
    library.Register("ProgressBar", BuildProgressBar);
    library.Register("NextButton", BuildNextButton);
    library.Register("SaveNotice", BuildSaveNotice);
    library.Register("WinBanner", BuildWinBanner);
    RegisterTapHintTemplate(library);
    RegisterGalleryTemplate(library);
}

}  // namespace GameUI
