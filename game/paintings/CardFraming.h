#pragma once

#include <array>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace Engine {
class Camera;
}

namespace CoreMechanic::Paintings {

// Places the main camera so the painting's card fills the screen below the HUD: as wide as `widthFraction`
// of the screen where the width limits (phones), as tall as the free band allows where the height does
// (landscape, tablets), centred in that band. The camera keeps its rotation and field of view and moves
// along its view axis and its up axis only. Taps go through the same camera, so they still land where
// the picture is drawn. Re-fitted whenever the screen size or safe area changes.
class CardFraming final : public Engine::Component {
public:
    struct Settings {
        glm::vec3 cardCenter{0.0f};
        glm::vec2 cardSize{10.0f, 15.0f};  // on the ground (x across, z away from the camera)
        float hudHeight = 330.0f;          // the HUD's band below the safe area's top, in UI reference units
        glm::vec2 referenceResolution{1080.0f, 1920.0f};  // the UI canvas scaler's
        float matchWidthOrHeight = 0.5f;
        float widthFraction = 0.92f;  // of the screen width, at most
        float gap = 0.02f;            // of the screen height, kept clear above and below the card
    };

    void Configure(const Settings& settings);
    const Settings& settings() const { return _settings; }

    // The card's four corners on the ground.
    std::array<glm::vec3, 4> CardCorners() const;
    // The band the HUD may take, in screen pixels (origin bottom-left), on a screen of `screen` with
    // `safeArea`: from the top edge down to the HUD's height below the safe area's top.
    Engine::Rect HudRect(glm::vec2 screen, const Engine::Rect& safeArea) const;
    // The free band the card is fitted into (below the HUD, above the safe area's bottom).
    Engine::Rect FreeRect(glm::vec2 screen, const Engine::Rect& safeArea) const;
    // The bounding rectangle of the card as `camera` projects it, in screen pixels.
    Engine::Rect ProjectedCard(const Engine::Camera& camera) const;

    // Moves `camera` for the current screen size and safe area.
    void Fit(Engine::Camera& camera) const;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void FitIfChanged();

    Settings _settings;
    std::optional<glm::vec2> _fittedScreen;
    Engine::Rect _fittedSafeArea;
};

}  // namespace CoreMechanic::Paintings
