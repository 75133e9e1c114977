#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace GameUI {

// The builders of the UI root ("UICanvas") and of the level HUD, progress bar and next button panels
// ("LevelUI", "ProgressBar", "NextButton"), read from assets/templates/UI/*.json.
void RegisterUITemplates(Engine::TemplateLibrary& library);

}  // namespace GameUI
