#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace GameUI {

// The builder of the loading screen ("GameLoader"), read from assets/templates/UI/Loading.json.
void RegisterLoadingTemplate(Engine::TemplateLibrary& library);

}  // namespace GameUI
