#pragma once

namespace Engine {
class GameObject;
class TemplateLibrary;
}  // namespace Engine

namespace Tools {
class TemplateReader;
}

namespace GameUI {

// The builders of the UI root ("UICanvas") and of the level HUD, progress bar and next button panels
// ("LevelUI", "ProgressBar", "NextButton"), of the notice that progress cannot be saved ("SaveNotice") and
// of the gallery of won paintings ("Gallery"),
// read from assets/templates/UI/*.json.
void RegisterUITemplates(Engine::TemplateLibrary& library);

// Makes `root` a screen-space canvas from "referenceResolution", "matchWidthOrHeight" and "sortingOrder".
void MakeScreenCanvas(Engine::GameObject& root, const Tools::TemplateReader& read);

}  // namespace GameUI
