#include "game/ui/SettingsTemplates.h"

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/GooglePlayLink.h"
#include "game/ui/InterstitialPanel.h"
#include "game/ui/PanelParts.h"
#include "game/ui/RateUs.h"
#include "game/ui/SettingsDebugSlider.h"
#include "game/ui/SettingsSlider.h"

namespace GameUI {

namespace {

using nlohmann::json;
using PanelParts::Builder;
using PanelParts::Fields;
using PanelParts::PanelResources;

// --- Settings -------------------------------------------------------------------------------------------

// The panel's own area, whose presses close it: "area" (Stretch fields and the backdrop "color"); and the
// point the switches slide out of: "origin" ("anchor" in the area, "position" from it).
Engine::Transform& PanelArea(Builder& build, Engine::GameObject& root, const Fields& read) {
    const Fields area = read.Child("area");
    build.Backdrop(root, area);

    const Fields originData = read.Child("origin");
    Engine::GameObject& origin = build.Object("Origin", root.transform());
    auto& rect = origin.AddComponent<Engine::RectTransform>();
    const glm::vec2 anchor = originData.Pair("anchor");
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(glm::vec2(0.0f));
    rect.SetAnchoredPosition(originData.Pair("position"));
    return origin.transform();
}

// The note that progress cannot be saved: a rounded card (Place fields, "color", "radius", shadow) with a
// "label". Neither takes a press, so a press on it closes the panel as one on its area does. Hidden
// until the panel finds the store failing.
Engine::GameObject& UnsavedNote(Builder& build, Engine::Transform& parent, const Fields& read) {
    Engine::GameObject& note = build.Object("UnsavedNote", parent);
    const glm::vec2 size = build.Place(note, read).sizeDelta();
    build.Shadow(note.transform(), read, size);
    Engine::GameObject& face = build.Object("Face", note.transform());
    face.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
    build.Rounded(face, read, false);
    build.Label(note.transform(), read.Child("label"));
    note.SetActive(false);
    return note;
}

void BuildSettings(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>(&context.library)};
    Engine::Transform& origin = PanelArea(build, root, read);
    const Fields style = read.Child("switch");
    auto& panel = root.AddComponent<SettingsSlider>();
    panel.vibration = &build.Switch(origin, "Vibration", style, read.Child("vibration"));
    panel.sound = &build.Switch(origin, "Sound", style, read.Child("sound"));
    if (read.Has("music")) {
        panel.music = &build.Switch(origin, "Music", style, read.Child("music"));
    }
    if (read.Has("colorGuide")) {
        panel.colorGuide = &build.Switch(origin, "ColorGuide", style, read.Child("colorGuide"));
    }
    if (read.Has("colorSymbols")) {
        panel.colorSymbols = &build.Switch(origin, "ColorSymbols", style, read.Child("colorSymbols"));
    }
    if (read.Has("hints")) {
        panel.hints = &build.Switch(origin, "Hints", style, read.Child("hints"));
    }
    if (read.Has("unsavedNote")) {
        panel.unsavedNote = &UnsavedNote(build, origin, read.Child("unsavedNote"));
    }
    panel.time = read.NonNegative("time");
    panel.delay = read.NonNegative("delay");
}

void BuildDebugSettings(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>(&context.library)};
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
    Builder build{context.scene, root.AddComponent<PanelResources>(&context.library)};

    // A dimmed backdrop over the screen: presses on it stop there.
    build.Backdrop(root, read.Child("backdrop"));

    Engine::GameObject& card = build.Card(root.transform(), read.Child("card"));
    build.Label(card.transform(), read.Child("title"));

    // The stars: "count" of them, "spacing" apart in a row centred at "position". Each is three layers of
    // "size": the dark "outline" picture behind, the star's white body "icon" in "emptyColor" (its empty
    // slot), and the same body again on the star's button, in "color" ("pressedColor" while held), which
    // the prompt shows or clears.
    const Fields starsData = read.Child("stars");
    const int count = starsData.Int("count", 5, 10);
    const glm::vec2 starSize = starsData.Size("size");
    const float spacing = starsData.Number("spacing");
    const glm::vec2 row = starsData.Pair("position");
    Engine::Texture2D& outline = build.resources.Icon(starsData, "outline");
    Engine::Texture2D& body = build.resources.Icon(starsData, "icon");
    const Engine::Color emptyColor = starsData.Color("emptyColor");
    Engine::ColorBlock chosen;
    chosen.normalColor = starsData.Color("color");
    chosen.pressedColor = starsData.Color("pressedColor");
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
        store.Has("address") ? store.Text("address") : std::string(GooglePlayLink::DefaultStoreAddress);
    if (const std::string why = GooglePlayLink::CheckStoreAddress(rateUs.storeAddress); !why.empty()) {
        store.Fail("address", why);
    }
    rateUs.applicationId = store.Name("applicationId");
}

// --- Interstitial ---------------------------------------------------------------------------------------

void BuildInterstitial(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>(&context.library)};

    // A dimmed backdrop over the whole screen: every press stops there.
    build.Backdrop(root, read.Child("backdrop"));
    // A canvas of its own, sorted above the rest of the UI, so panels made while the advert is open stay
    // under it.
    root.AddComponent<Engine::Canvas>().SetSortingOrder(read.Int("sortingOrder", -32768, 32767));

    Engine::GameObject& card = build.Card(root.transform(), read.Child("card"));
    build.Label(card.transform(), read.Child("title"));
    auto& panel = root.AddComponent<InterstitialPanel>();
    panel.placeText = &build.Label(card.transform(), read.Child("place"));
    panel.closeButton = &build.Button(card.transform(), "CloseButton", read.Child("closeButton"));
}

}  // namespace

void RegisterSettingsTemplates(Engine::TemplateLibrary& library) {
    library.Register("SettingsSlider", BuildSettings);
    library.Register("SettingsDebugSlider", BuildDebugSettings);
    library.Register("RateUs", BuildRateUs);
    library.Register("Interstitial", BuildInterstitial);
}

}  // namespace GameUI
