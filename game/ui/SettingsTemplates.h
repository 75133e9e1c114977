#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace GameUI {

// Registers the builders of the settings, rate-us and interstitial panels:
//   "SettingsSlider"       assets/templates/UI/Settings.json: the settings panel (SettingsSlider): the
//                          area whose presses close it, and the haptics and sound switches that slide out
//                          of its origin, and the optional "unsavedNote" shown while progress cannot be saved
//   "SettingsDebugSlider"  assets/templates/UI/DebugSettings.json: the development variant, which closes
//                          itself at once
//   "RateUs"               assets/templates/UI/RateUs.json: the rating prompt (RateUs): a dimmed backdrop,
//                          a card with a title, the stars, the rate and close buttons, and the store page's
//                          address and the game's identifier in the store
//   "Interstitial"         assets/templates/UI/Interstitial.json: the placeholder advert (InterstitialPanel):
//                          a canvas of its own ("sortingOrder", above the UI root's), a dimmed backdrop
//                          taking every press, a card with a title and the ad place in small print, and a
//                          close button
// Layout, colours, pictures ("icons/star": a PNG under the assets dir, without its extension), texts and
// times are template data; a missing or wrong field throws Engine::TemplateError naming the file and the
// field. Textures are loaded per copy and live with it.
void RegisterSettingsTemplates(Engine::TemplateLibrary& library);

}  // namespace GameUI
