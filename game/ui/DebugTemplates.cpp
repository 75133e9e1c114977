/*
 * Builds the developer window's object tree from JSON data and links its parts by plain pointers.
 * BuildDebugWindow makes the backdrop and the card, then gives each tool its own object through
 * ToolObject and a slider row through BuildToolSlider, which calls BuildSlider for the track, fill
 * and handle. The window's lists of tools and buttons are filled once those parts exist.
 */
#include "game/ui/DebugTemplates.h"

#include <algorithm>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/DebugSlider.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/DudesCountDebugTool.h"
#include "game/ui/PaintingsDebugTool.h"
#include "game/ui/PanelParts.h"
#include "game/ui/RoundedImage.h"

namespace GameUI {

namespace {

using nlohmann::json;
using PanelParts::Builder;
using PanelParts::Fields;
using PanelParts::PanelResources;

// A rounded track with its fill and a round handle; presses and drags anywhere on it move the value.
Engine::Slider& BuildSlider(Builder& build, Engine::Transform& parent, const Fields& read) {
    Engine::GameObject& object = build.Object("Slider", parent);
    build.Place(object, read);
    const float radius = read.NonNegative("radius");
    build.Rounded(object, read.Color("trackColor"), radius, true);

    Engine::GameObject& fillArea = build.Object("FillArea", object.transform());
    fillArea.AddComponent<Engine::RectTransform>().StretchOverParent();
    Engine::GameObject& fill = build.Object("Fill", fillArea.transform());
    auto& fillRect = fill.AddComponent<Engine::RectTransform>();
    fillRect.SetAnchorMin({0.0f, 0.0f});  // the slider moves its far end; the near end stays at the start
    // Both anchors start at x = 0, so the fill spans the full height but has no width until the
    // slider moves this one.
    fillRect.SetAnchorMax({0.0f, 1.0f});
    fillRect.SetSizeDelta({0.0f, 0.0f});
    build.Rounded(fill, read.Color("fillColor"), radius, false);

    // The handle's centre runs from one end of the track to the other, inset by half the handle, so
    // the handle never leaves the track.
    const glm::vec2 handleSize = read.Size("handleSize");
    Engine::GameObject& handleArea = build.Object("HandleArea", object.transform());
    // The negative width makes the area one handle narrower than the track: with a track 200 wide
    // and a handle 20 wide it is 180 wide, so the handle's centre runs from 10 to 190.
    handleArea.AddComponent<Engine::RectTransform>().StretchOverParent(glm::vec2(-handleSize.x, 0.0f));
    Engine::GameObject& handle = build.Object("Handle", handleArea.transform());
    auto& handleRect = handle.AddComponent<Engine::RectTransform>();
    handleRect.SetSizeDelta(handleSize);
    // Half the shorter side rounds the ends fully: a 20 by 20 handle gets radius 10 and becomes a
    // circle.
    RoundedImage& handleImage =
        build.Rounded(handle, read.Color("handleColor"), 0.5f * std::min(handleSize.x, handleSize.y), true);

    auto& slider = object.AddComponent<Engine::Slider>();
    slider.SetTargetGraphic(&handleImage);
    slider.SetFillRect(&fillRect);
    slider.SetHandleRect(&handleRect);
    // Keeps the value on integers, which suits DebugSlider: it steps by one and reports an int.
    slider.SetWholeNumbers(true);
    return slider;
}

// One tool's row: its caption above, the step buttons either side of its slider.
DebugSlider& BuildToolSlider(Builder& build, Engine::GameObject& tool, const Fields& style) {
    // This component sits on the tool's own object, next to the tool component, while the caption,
    // buttons and slider become children of that object.
    auto& debugSlider = tool.AddComponent<DebugSlider>();
    debugSlider.optionText = &build.Label(tool.transform(), style.Child("label"));
    debugSlider.left = &build.Button(tool.transform(), "Left", style.Child("left"));
    debugSlider.right = &build.Button(tool.transform(), "Right", style.Child("right"));
    debugSlider.slider = &BuildSlider(build, tool.transform(), style.Child("slider"));
    return debugSlider;
}

Engine::GameObject& ToolObject(Builder& build, const char* name, Engine::Transform& parent, const Fields& own) {
    Engine::GameObject& tool = build.Object(name, parent);
    auto& rect = tool.AddComponent<Engine::RectTransform>();
    // With zero size the object is a bare point that the row's parts are placed around, so tools
    // sharing one row style can differ just in where that point lies.
    rect.SetSizeDelta({0.0f, 0.0f});
    rect.SetAnchoredPosition(own.Pair("position"));
    return tool;
}

// Fields are read while the objects are being made, so a bad field throws with part of the tree
// already built under the root.
void BuildDebugWindow(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelResources>(&context.library)};

    // The window's own area: a dimmed backdrop over the screen; a press on it closes the window.
    auto& window = root.AddComponent<DebugWindow>();
    window.background = &build.Backdrop(root, read.Child("background"));

    Engine::GameObject& card = build.Card(root.transform(), read.Child("card"));
    card.AddComponent<DebugPressCatcher>();
    build.Label(card.transform(), read.Child("title"));

    // Both tools are laid out from this one style, so a change to it alters both rows.
    const Fields style = read.Child("tool");

    const Fields dudesData = read.Child("dudesCount");
    Engine::GameObject& dudesObject = ToolObject(build, "DudesCount", card.transform(), dudesData);
    auto& dudes = dudesObject.AddComponent<DudesCountDebugTool>();
    dudes.slider = &BuildToolSlider(build, dudesObject, style);
    dudes.caption = dudesData.Text("caption");
    dudes.max = dudesData.Int("max", 1, 1000);

    const Fields paintingsData = read.Child("paintings");
    Engine::GameObject& paintingsObject = ToolObject(build, "Paintings", card.transform(), paintingsData);
    auto& paintings = paintingsObject.AddComponent<PaintingsDebugTool>();
    paintings.slider = &BuildToolSlider(build, paintingsObject, style);
    paintings.playButton = &build.Button(paintingsObject.transform(), "Play", paintingsData.Child("playButton"));

    // The window, like the tools, holds plain pointers and owns none of these parts. The play
    // button is shared: the paintings tool has it as its own button and the window sees it as a
    // tool button. The step buttons are not listed here.
    window.tools = {&dudes, &paintings};
    window.toolButtons = {paintings.playButton};
    window.closeButton = &build.Button(card.transform(), "CloseButton", read.Child("closeButton"));
}

}  // namespace

void RegisterDebugTemplates(Engine::TemplateLibrary& library) { library.Register("DebugWindow", BuildDebugWindow); }

}  // namespace GameUI
