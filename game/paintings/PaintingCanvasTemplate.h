#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace CoreMechanic::Paintings {

// Registers the "PaintingCanvas" builder: the painting view lying on the ground, from its template data
// (assets/templates/PaintingCanvas.json):
//   "position", "rotation" (Euler degrees), "scale"   the panel object in the scene
//   "size": [w, h]                    the main layer's rectangle in local units (the canvas area)
//   "card": {"margin", "color", "shadowColor", "shadowOffset": [x, y]}   the white card under the picture
//   "highlight": {"texture", "size": [w, h], "color"}, "highlightTime"   the bar swept over a won picture
//   "stars": {"texture", "rate", "lifetime": [a, b], "size": [a, b], "speed": [a, b], "color", "height",
//             "gravity"}                                                twinkles over a won picture
// Texture names are images under the assets folder without ".png". A missing or wrong field throws
// TemplateError naming the file and the field.
void RegisterPaintingCanvasTemplate(Engine::TemplateLibrary& library);

}  // namespace CoreMechanic::Paintings
