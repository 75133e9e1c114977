#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace GameUI {

// Registers the builder of the developer window:
//   "DebugWindow"  assets/templates/UI/DebugWindow.json: a dimmed backdrop whose presses close it
//                  ("background"), a card ("card") with a title ("title"), the dude-count tool
//                  ("dudesCount": "position", "caption", "max") and the paintings tool ("paintings":
//                  "position", "playButton"), both laid out by "tool" (the caption "label", the step
//                  buttons "left" and "right", and the "slider": "size", "position", "trackColor",
//                  "fillColor", "handleSize", "handleColor", "radius"), and a close button ("closeButton").
// A missing or wrong field throws Engine::TemplateError naming the file and the field.
void RegisterDebugTemplates(Engine::TemplateLibrary& library);

}  // namespace GameUI
