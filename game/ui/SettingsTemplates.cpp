#include "game/ui/SettingsTemplates.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/platform/Application.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "foundation/TemplateReader.h"
#include "game/ui/CustomToggle.h"
#include "game/ui/GooglePlayLink.h"
#include "game/ui/RateUs.h"
#include "game/ui/RoundedImage.h"
#include "game/ui/SettingsDebugSlider.h"
#include "game/ui/SettingsSlider.h"

namespace GameUI {

namespace {

using nlohmann::json;
using Tools::TemplateReader;

// The template reader plus what it does not read: whole numbers, switches and optional text.
class Fields {
public:
    Fields(const json& object, const std::filesystem::path& file, std::string prefix = "")
        : _object(object), _prefix(prefix), read(object, file, std::move(prefix)) {}

    Fields Child(std::string_view key) const {
        (void)read.Child(key);  // checks that it is an object
        return Fields(_object.at(std::string(key)), read.file(), _prefix + std::string(key) + ".");
    }
    bool Has(std::string_view key) const { return _object.contains(key); }

    float Number(std::string_view key) const { return read.Number(key); }
    float NonNegative(std::string_view key) const {
        const float v = read.Number(key);
        if (v < 0.0f) {
            read.Fail(key, "must not be negative");
        }
        return v;
    }
    glm::vec2 Size(std::string_view key) const {
        const glm::vec2 v = read.Pair(key);
        if (v.x < 0.0f || v.y < 0.0f) {
            read.Fail(key, "must not be negative");
        }
        return v;
    }
    int Int(std::string_view key, int min, int max) const {
        const float v = read.Number(key);
        if (v != std::floor(v) || v < static_cast<float>(min) || v > static_cast<float>(max)) {
            read.Fail(key, "not a whole number in " + std::to_string(min) + ".." + std::to_string(max));
        }
        return static_cast<int>(v);
    }
    bool Bool(std::string_view key) const {
        const auto it = _object.find(key);
        if (it == _object.end()) {
            read.Fail(key, "missing");
        }
        if (!it->is_boolean()) {
            read.Fail(key, "not true or false");
        }
        return it->get<bool>();
    }
    // A text that must not be empty.
    std::string Name(std::string_view key) const {
        std::string text = read.Text(key);
        if (text.empty()) {
            read.Fail(key, "must not be empty");
        }
        return text;
    }

private:
    const json& _object;
    std::string _prefix;

public:
    const TemplateReader read;
};

// The panel's textures: its icons and the disc its rounded shapes are cut from. They live with the copy.
class PanelResources : public Engine::Component {
public:
    // "icons/star" -> <assets>/icons/star.png.
    Engine::Texture2D& Icon(const Fields& read, std::string_view key) {
        const std::string name = read.Name(key);
        const auto file = std::filesystem::path(Engine::Application::assetsPath()) / (name + ".png");
        try {
            _textures.push_back(Engine::Texture2D::FromFile(file));
        } catch (const Engine::GraphicsError& e) {
            read.read.Fail(key, e.what());
        }
        _textures.back()->SetName(name);
        _textures.back()->SetWrapMode(Engine::TextureWrapMode::Clamp);
        return *_textures.back();
    }
    Engine::Texture2D& Disc() {
        if (_disc == nullptr) {
            _disc = RoundedImage::MakeDiscTexture(DiscSize);
        }
        return *_disc;
    }

private:
    static constexpr int DiscSize = 128;  // texels across: enough for smooth corners at panel sizes
    std::vector<std::unique_ptr<Engine::Texture2D>> _textures;
    std::unique_ptr<Engine::Texture2D> _disc;
};

struct Builder {
    Engine::Scene& scene;
    PanelResources& resources;

    Engine::GameObject& Object(const char* name, Engine::Transform& parent) {
        return scene.CreateGameObject(name, &parent);
    }
    // An element centred at "position" (from its parent's centre) of "size".
    Engine::RectTransform& Place(Engine::GameObject& object, const Fields& read) {
        auto& rect = object.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(read.Size("size"));
        rect.SetAnchoredPosition(read.read.Pair("position"));
        return rect;
    }
    // An element over its parent's rectangle: "anchorMin", "anchorMax", "size" (added to the anchored
    // box) and "position".
    Engine::RectTransform& Stretch(Engine::GameObject& object, const Fields& read) {
        auto& rect = object.AddComponent<Engine::RectTransform>();
        rect.SetAnchorMin(read.read.Pair("anchorMin"));
        rect.SetAnchorMax(read.read.Pair("anchorMax"));
        rect.SetSizeDelta(read.read.Pair("size"));
        rect.SetAnchoredPosition(read.read.Pair("position"));
        return rect;
    }
    // "color" and "radius" of a rounded shape.
    RoundedImage& Rounded(Engine::GameObject& object, const Fields& read, bool raycast) {
        auto& image = object.AddComponent<RoundedImage>();
        image.SetDisc(&resources.Disc());
        image.SetColor(read.read.Color("color"));
        image.SetRadius(read.NonNegative("radius"));
        image.SetRaycastTarget(raycast);
        return image;
    }
    // A soft drop shadow under a rounded shape of `size`: "shadowColor", "shadowOffset".
    void Shadow(Engine::Transform& parent, const Fields& read, glm::vec2 size) {
        Engine::GameObject& shadow = Object("Shadow", parent);
        auto& rect = shadow.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(read.read.Pair("shadowOffset"));
        auto& image = shadow.AddComponent<RoundedImage>();
        image.SetDisc(&resources.Disc());
        image.SetColor(read.read.Color("shadowColor"));
        image.SetRadius(read.NonNegative("radius"));
        image.SetRaycastTarget(false);
    }
    // An icon at the parent's centre, not catching presses.
    Engine::Image& Icon(Engine::Transform& parent, Engine::Texture2D& sprite, glm::vec2 size, Engine::Color color) {
        Engine::GameObject& icon = Object("Icon", parent);
        icon.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
        auto& image = icon.AddComponent<Engine::Image>();
        image.SetSprite(&sprite);
        image.SetColor(color);
        image.SetRaycastTarget(false);
        return image;
    }
    // A cross of two rounded bars, "size" each (length, thickness), in "color", turned by +-"angle". On a
    // switch ("veil" given: the switch's size and corner radius), an optional "veilColor" lays a pale
    // cover over the switch's icon under the bars, so the icon looks switched off and the mark reads clearly.
    Engine::GameObject& Cross(Engine::Transform& parent, const Fields& read, const RoundedImage* veil = nullptr) {
        Engine::GameObject& cross = Object("Cross", parent);
        cross.AddComponent<Engine::RectTransform>();
        if (veil != nullptr && read.Has("veilColor")) {
            Engine::GameObject& cover = Object("Veil", cross.transform());
            cover.AddComponent<Engine::RectTransform>().SetSizeDelta(veil->rectTransform()->sizeDelta());
            auto& image = cover.AddComponent<RoundedImage>();
            image.SetDisc(&resources.Disc());
            image.SetColor(read.read.Color("veilColor"));
            image.SetRadius(veil->radius());
            image.SetRaycastTarget(false);
        }
        const glm::vec2 size = read.Size("size");
        const float angle = read.Number("angle");
        for (const float sign : {1.0f, -1.0f}) {
            Engine::GameObject& bar = Object("Bar", cross.transform());
            bar.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
            bar.transform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, sign * angle));
            auto& image = bar.AddComponent<RoundedImage>();
            image.SetDisc(&resources.Disc());
            image.SetColor(read.read.Color("color"));
            image.SetRadius(size.y * 0.5f);
            image.SetRaycastTarget(false);
        }
        return cross;
    }
    // A text "text" of "fontSize" in "color", centred in an element of "size" at "position".
    Engine::Text& Label(Engine::Transform& parent, const Fields& read) {
        Engine::GameObject& object = Object("Label", parent);
        Place(object, read);
        auto& text = object.AddComponent<Engine::Text>();
        text.SetText(read.read.Text("text"));
        text.SetFontSize(read.NonNegative("fontSize"));
        text.SetColor(read.read.Color("color"));
        text.SetAlignment({Engine::HorizontalAlignment::Center, Engine::VerticalAlignment::Middle});
        text.SetRaycastTarget(false);
        return text;
    }

    // A round switch: the style ("switch": size, color, radius, shadow, iconSize, iconColor, cross) and
    // its own data (position, icon, inverted). The disc catches the presses for the toggle on the object.
    CustomToggle& Switch(Engine::Transform& parent, const char* name, const Fields& style, const Fields& own) {
        Engine::GameObject& object = Object(name, parent);
        auto& rect = object.AddComponent<Engine::RectTransform>();
        const glm::vec2 size = style.Size("size");
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(own.read.Pair("position"));
        Shadow(object.transform(), style, size);
        Engine::GameObject& disc = Object("Disc", object.transform());
        disc.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
        RoundedImage& discImage = Rounded(disc, style, true);
        Icon(object.transform(), resources.Icon(own, "icon"), style.Size("iconSize"), style.read.Color("iconColor"));
        Engine::GameObject& cross = Cross(object.transform(), style.Child("cross"), &discImage);

        auto& toggle = object.AddComponent<Engine::Toggle>();
        toggle.SetTargetGraphic(&discImage);
        auto& custom = object.AddComponent<CustomToggle>();
        custom.cross = &cross;
        custom.inverted = own.Bool("inverted");
        return custom;
    }

    // A rounded button: size, position, color, radius, shadow; optional "label" (a Label) and "cross".
    Engine::Button& Button(Engine::Transform& parent, const char* name, const Fields& read) {
        Engine::GameObject& object = Object(name, parent);
        const Engine::RectTransform& rect = Place(object, read);
        Shadow(object.transform(), read, rect.sizeDelta());
        Engine::GameObject& face = Object("Face", object.transform());
        face.AddComponent<Engine::RectTransform>().SetSizeDelta(rect.sizeDelta());
        RoundedImage& image = Rounded(face, read, true);
        if (read.Has("label")) {
            Label(object.transform(), read.Child("label"));
        }
        if (read.Has("cross")) {
            Cross(object.transform(), read.Child("cross"));
        }
        auto& button = object.AddComponent<Engine::Button>();
        button.SetTargetGraphic(&image);
        return button;
    }
};

// --- Settings -------------------------------------------------------------------------------------------

// The panel's own area, whose presses close it: "area" (Stretch fields and the backdrop "color"); and the
// point the switches slide out of: "origin" ("anchor" in the area, "position" from it).
Engine::Transform& PanelArea(Builder& build, Engine::GameObject& root, const Fields& read) {
    const Fields area = read.Child("area");
    build.Stretch(root, area);
    auto& backdrop = root.AddComponent<Engine::Image>();
    backdrop.SetColor(area.read.Color("color"));  // it catches presses even when fully transparent

    const Fields originData = read.Child("origin");
    Engine::GameObject& origin = build.Object("Origin", root.transform());
    auto& rect = origin.AddComponent<Engine::RectTransform>();
    const glm::vec2 anchor = originData.read.Pair("anchor");
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(glm::vec2(0.0f));
    rect.SetAnchoredPosition(originData.read.Pair("position"));
    return origin.transform();
}

void BuildSettings(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>()};
    Engine::Transform& origin = PanelArea(build, root, read);
    const Fields style = read.Child("switch");
    auto& panel = root.AddComponent<SettingsSlider>();
    panel.vibration = &build.Switch(origin, "Vibration", style, read.Child("vibration"));
    panel.sound = &build.Switch(origin, "Sound", style, read.Child("sound"));
    panel.time = read.NonNegative("time");
    panel.delay = read.NonNegative("delay");
}

void BuildDebugSettings(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>()};
    Engine::Transform& origin = PanelArea(build, root, read);
    auto& panel = root.AddComponent<SettingsDebugSlider>();
    panel.vibration = &build.Switch(origin, "Vibration", read.Child("switch"), read.Child("vibration"));
    panel.debugButton = &build.Button(origin, "DebugButton", read.Child("debugButton"));
    panel.time = read.NonNegative("time");
    panel.delay = read.NonNegative("delay");
}

// --- Rate us --------------------------------------------------------------------------------------------

void BuildRateUs(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>()};

    // A dimmed backdrop over the screen: presses on it stop there.
    const Fields backdrop = read.Child("backdrop");
    build.Stretch(root, backdrop);
    root.AddComponent<Engine::Image>().SetColor(backdrop.read.Color("color"));

    const Fields cardData = read.Child("card");
    Engine::GameObject& card = build.Object("Card", root.transform());
    const glm::vec2 cardSize = build.Place(card, cardData).sizeDelta();
    build.Shadow(card.transform(), cardData, cardSize);
    Engine::GameObject& face = build.Object("Face", card.transform());
    face.AddComponent<Engine::RectTransform>().SetSizeDelta(cardSize);
    build.Rounded(face, cardData, true);
    build.Label(card.transform(), read.Child("title"));

    // The stars: "count" of them, "spacing" apart in a row centred at "position". Each is three layers of
    // "size": the dark "outline" picture behind, the star's white body "icon" in "emptyColor" (its empty
    // slot), and the same body again on the star's button, in "color" ("pressedColor" while held), which
    // the prompt shows or clears.
    const Fields starsData = read.Child("stars");
    const int count = starsData.Int("count", 5, 10);
    const glm::vec2 starSize = starsData.Size("size");
    const float spacing = starsData.Number("spacing");
    const glm::vec2 row = starsData.read.Pair("position");
    Engine::Texture2D& outline = build.resources.Icon(starsData, "outline");
    Engine::Texture2D& body = build.resources.Icon(starsData, "icon");
    const Engine::Color emptyColor = starsData.read.Color("emptyColor");
    Engine::ColorBlock chosen;
    chosen.normalColor = starsData.read.Color("color");
    chosen.pressedColor = starsData.read.Color("pressedColor");
    std::vector<Engine::Button*> stars;
    for (int i = 0; i < count; ++i) {
        Engine::GameObject& slot = build.Object("StarSlot", card.transform());
        auto& slotRect = slot.AddComponent<Engine::RectTransform>();
        slotRect.SetSizeDelta(starSize);
        slotRect.SetAnchoredPosition(row + glm::vec2((static_cast<float>(i) - (count - 1) * 0.5f) * spacing, 0.0f));
        auto& rim = slot.AddComponent<Engine::Image>();
        rim.SetSprite(&outline);
        rim.SetRaycastTarget(false);
        build.Icon(slot.transform(), body, starSize, emptyColor);

        Engine::GameObject& star = build.Object("Star", slot.transform());
        star.AddComponent<Engine::RectTransform>().SetSizeDelta(starSize);
        auto& image = star.AddComponent<Engine::Image>();
        image.SetSprite(&body);
        auto& button = star.AddComponent<Engine::Button>();
        button.SetTargetGraphic(&image);
        button.SetColors(chosen);
        stars.push_back(&button);
    }

    auto& rateUs = root.AddComponent<RateUs>();
    rateUs.stars = std::move(stars);
    rateUs.rateButton = &build.Button(card.transform(), "RateButton", read.Child("rateButton"));
    rateUs.closeButton = &build.Button(card.transform(), "CloseButton", read.Child("closeButton"));

    // Where the rate button sends a happy player.
    const Fields store = read.Child("store");
    rateUs.storeAddress =
        store.Has("address") ? store.read.Text("address") : std::string(GooglePlayLink::DefaultStoreAddress);
    if (const std::string why = GooglePlayLink::CheckStoreAddress(rateUs.storeAddress); !why.empty()) {
        store.read.Fail("address", why);
    }
    rateUs.applicationId = store.Name("applicationId");
}

}  // namespace

void RegisterSettingsTemplates(Engine::TemplateLibrary& library) {
    library.Register("SettingsSlider", BuildSettings);
    library.Register("SettingsDebugSlider", BuildDebugSettings);
    library.Register("RateUs", BuildRateUs);
}

}  // namespace GameUI
