/*
 * Turns template JSON into the objects that panels are made of. The larger pieces are assembled
 * from the smaller ones: a card, button or switch creates an outer object that holds the layout,
 * then adds a shadow, a rounded face and what lies on it, in that order, from back to front.
 * Rounded shapes take their disc, and switches their icons, from the PanelResources given to the
 * Builder, which must live as long as the images that point to its textures.
 */
#include "game/ui/PanelParts.h"

#include <cmath>

#include <glm/vec3.hpp>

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
#include "game/ui/CustomToggle.h"
#include "game/ui/RoundedImage.h"

namespace GameUI::PanelParts {

using nlohmann::json;

// --- PanelResources -------------------------------------------------------------------------------------

std::shared_ptr<Engine::Texture2D> SharedTexture(Engine::TemplateLibrary* shared, const Fields& read,
                                                 std::string_view key) {
    const nlohmann::json& name = read.At(key);
    // Sharing needs both a library and a string to key the picture by; otherwise the reader is
    // asked directly and the result is not shared.
    if (shared == nullptr || !name.is_string()) {
        return read.Texture(key);  // and a wrong field fails there
    }
    // Keyed by the picture's name as written: the reader resolves it the same way every time.
    return shared->Shared<Engine::Texture2D>(name.get_ref<const std::string&>(), [&] { return read.Texture(key); });
}

PanelResources::PanelResources(Engine::TemplateLibrary* shared) : _shared(shared) {}
PanelResources::~PanelResources() = default;

Engine::Texture2D& PanelResources::Icon(const Fields& read, std::string_view key) {
    if (const nlohmann::json& name = read.At(key); !name.is_string() || name.get_ref<const std::string&>().empty()) {
        (void)read.Name(key);  // an icon must be named: fails on the field
    }
    // The list keeps the texture alive for the returned reference. Growing it moves only the
    // shared pointers, so references handed out earlier stay valid.
    _textures.push_back(SharedTexture(_shared, read, key));
    return *_textures.back();
}

Engine::Texture2D& PanelResources::Disc() {
    // Made on the first request and then kept, so all rounded shapes built from these resources
    // use one disc, and a panel without such shapes makes none.
    if (_disc == nullptr) {
        // "#" starts no picture name, so the disc cannot take an icon's place.
        _disc = _shared != nullptr ? _shared->Shared<Engine::Texture2D>("#PanelParts/Disc",
                                                                         [] { return RoundedImage::MakeDiscTexture(DiscSize); })
                                   : RoundedImage::MakeDiscTexture(DiscSize);
    }
    return *_disc;
}

// --- Builder --------------------------------------------------------------------------------------------

Engine::GameObject& Builder::Object(const char* name, Engine::Transform& parent) {
    return scene.CreateGameObject(name, &parent);
}

// Adds the RectTransform itself, so callers pass a newly created object. The anchors are left at
// their defaults, which the position is relative to.
Engine::RectTransform& Builder::Place(Engine::GameObject& object, const Fields& read) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(read.Size("size"));
    rect.SetAnchoredPosition(read.Pair("position"));
    return rect;
}

Engine::RectTransform& Builder::Stretch(Engine::GameObject& object, const Fields& read) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(read.Pair("anchorMin"));
    rect.SetAnchorMax(read.Pair("anchorMax"));
    // Read as a plain pair because it is a difference, not an extent: with anchors (0, 0) and (1,
    // 1) in a parent of 400 by 300, a size of (-40, -40) gives 360 by 260.
    rect.SetSizeDelta(read.Pair("size"));
    rect.SetAnchoredPosition(read.Pair("position"));
    return rect;
}

Engine::RectTransform& Builder::Backdrop(Engine::GameObject& object, const Fields& read) {
    Engine::RectTransform& rect = Stretch(object, read);
    // The raycast setting is left at its default here, unlike on the decorative shapes, which turn
    // it off.
    object.AddComponent<Engine::Image>().SetColor(read.Color("color"));
    return rect;
}

RoundedImage& Builder::Rounded(Engine::GameObject& object, const Fields& read, bool raycast) {
    return Rounded(object, read.Color("color"), read.NonNegative("radius"), raycast);
}

RoundedImage& Builder::Rounded(Engine::GameObject& object, Engine::Color color, float radius, bool raycast) {
    auto& image = object.AddComponent<RoundedImage>();
    image.SetDisc(&resources.Disc());
    image.SetColor(color);
    image.SetRadius(radius);
    image.SetRaycastTarget(raycast);
    return image;
}

// The size comes from the caller and the radius from the same fields as the face, so both outlines
// match. Call it before creating the face, or the shadow would no longer lie beneath it.
void Builder::Shadow(Engine::Transform& parent, const Fields& read, glm::vec2 size) {
    Engine::GameObject& shadow = Object("Shadow", parent);
    auto& rect = shadow.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(read.Pair("shadowOffset"));
    auto& image = shadow.AddComponent<RoundedImage>();
    image.SetDisc(&resources.Disc());
    image.SetColor(read.Color("shadowColor"));
    image.SetRadius(read.NonNegative("radius"));
    image.SetRaycastTarget(false);
}

// The returned object carries the card's size and position but no image of its own. Content added
// to it comes after the shadow and the face, and so lies on top of them.
Engine::GameObject& Builder::Card(Engine::Transform& parent, const Fields& read) {
    Engine::GameObject& card = Object("Card", parent);
    const glm::vec2 size = Place(card, read).sizeDelta();
    Shadow(card.transform(), read, size);
    Engine::GameObject& face = Object("Face", card.transform());
    // Only the size is repeated: the position is already on the card, and setting it here too
    // would shift the face twice.
    face.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
    Rounded(face, read, true);
    return card;
}

Engine::Image& Builder::Icon(Engine::Transform& parent, Engine::Texture2D& sprite, glm::vec2 size,
                             Engine::Color color) {
    Engine::GameObject& icon = Object("Icon", parent);
    icon.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
    auto& image = icon.AddComponent<Engine::Image>();
    image.SetSprite(&sprite);
    image.SetColor(color);
    image.SetRaycastTarget(false);
    return image;
}

// The bars and the optional veil are children of one object, so showing or hiding that object
// switches the whole mark.
Engine::GameObject& Builder::Cross(Engine::Transform& parent, const Fields& read, const RoundedImage* veil) {
    Engine::GameObject& cross = Object("Cross", parent);
    cross.AddComponent<Engine::RectTransform>();
    if (veil != nullptr && read.Has("veilColor")) {
        Engine::GameObject& cover = Object("Veil", cross.transform());
        // Size and corner radius are copied from the shape being covered, so the veil matches its
        // outline without template fields of its own.
        cover.AddComponent<Engine::RectTransform>().SetSizeDelta(veil->rectTransform()->sizeDelta());
        auto& image = cover.AddComponent<RoundedImage>();
        image.SetDisc(&resources.Disc());
        image.SetColor(read.Color("veilColor"));
        image.SetRadius(veil->radius());
        image.SetRaycastTarget(false);
    }
    const glm::vec2 size = read.Size("size");
    const float angle = read.Number("angle");
    // Two equal bars turned opposite ways make the cross: an angle of 45 gives one at +45 and one
    // at -45 degrees, while an angle of 0 would lay them on top of each other.
    for (const float sign : {1.0f, -1.0f}) {
        Engine::GameObject& bar = Object("Bar", cross.transform());
        bar.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
        bar.transform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, sign * angle));
        auto& image = bar.AddComponent<RoundedImage>();
        image.SetDisc(&resources.Disc());
        image.SetColor(read.Color("color"));
        // Half the thickness rounds the ends fully: a bar of 40 by 8 gets a radius of 4.
        image.SetRadius(size.y * 0.5f);
        image.SetRaycastTarget(false);
    }
    return cross;
}

Engine::Text& Builder::Label(Engine::Transform& parent, const Fields& read) {
    Engine::GameObject& object = Object("Label", parent);
    Place(object, read);
    auto& text = object.AddComponent<Engine::Text>();
    text.SetText(read.Text("text"));
    text.SetFontSize(read.NonNegative("fontSize"));
    text.SetColor(read.Color("color"));
    text.SetAlignment({Engine::HorizontalAlignment::Center, Engine::VerticalAlignment::Middle});
    // The label takes no presses, so one that lands on the text can reach the face behind it.
    text.SetRaycastTarget(false);
    return text;
}

// Fields common to a set of switches come from `style`, and those of this one switch from `own`,
// so one style can serve several switches.
CustomToggle& Builder::Switch(Engine::Transform& parent, const char* name, const Fields& style, const Fields& own) {
    Engine::GameObject& object = Object(name, parent);
    auto& rect = object.AddComponent<Engine::RectTransform>();
    const glm::vec2 size = style.Size("size");
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(own.Pair("position"));
    Shadow(object.transform(), style, size);
    Engine::GameObject& disc = Object("Disc", object.transform());
    disc.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
    RoundedImage& discImage = Rounded(disc, style, true);
    Icon(object.transform(), resources.Icon(own, "icon"), style.Size("iconSize"), style.Color("iconColor"));
    // Created after the icon so that the veil covers it; the disc image supplies the veil's size
    // and radius.
    Engine::GameObject& cross = Cross(object.transform(), style.Child("cross"), &discImage);

    auto& toggle = object.AddComponent<Engine::Toggle>();
    // The toggle sits on the outer object, which has no graphic, so its target has to be set to
    // the disc explicitly.
    toggle.SetTargetGraphic(&discImage);
    auto& custom = object.AddComponent<CustomToggle>();
    custom.cross = &cross;
    custom.inverted = own.Bool("inverted");
    return custom;
}

// Moving, turning or scaling the returned button's transform carries the shadow, face, label and
// cross along, as they are all its children.
Engine::Button& Builder::Button(Engine::Transform& parent, const char* name, const Fields& read) {
    Engine::GameObject& object = Object(name, parent);
    const Engine::RectTransform& rect = Place(object, read);
    Shadow(object.transform(), read, rect.sizeDelta());
    Engine::GameObject& face = Object("Face", object.transform());
    face.AddComponent<Engine::RectTransform>().SetSizeDelta(rect.sizeDelta());
    RoundedImage& image = Rounded(face, read, true);
    if (read.Has("label")) {
        Label(object.transform(), read.Child("label"));
    }
    // No veil shape is passed, so a "veilColor" in a button's cross has no effect.
    if (read.Has("cross")) {
        Cross(object.transform(), read.Child("cross"));
    }
    auto& button = object.AddComponent<Engine::Button>();
    button.SetTargetGraphic(&image);
    return button;
}

}  // namespace GameUI::PanelParts
