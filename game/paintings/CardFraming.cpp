/*
 * Moves a camera until a flat card fits in the screen band between the HUD and the safe area's
 * bottom. Awake and LateUpdate both go through FitIfChanged, which calls Fit only when the screen
 * size or safe area differs from the last fitted one. Fit searches for the nearest distance at
 * which the projected card fits, re-centring it at every distance tried.
 */
#include "game/paintings/CardFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Screen.h"

namespace CoreMechanic::Paintings {

void CardFraming::Configure(const Settings& settings) {
    _settings = settings;
    // Forgetting the fitted screen makes the next LateUpdate fit again even though the screen
    // hasn't changed.
    _fittedScreen.reset();
}

std::array<glm::vec3, 4> CardFraming::CardCorners() const {
    const glm::vec3 c = _settings.cardCenter;
    const glm::vec2 h = _settings.cardSize * 0.5f;
    return {c + glm::vec3(-h.x, 0.0f, -h.y), c + glm::vec3(-h.x, 0.0f, h.y), c + glm::vec3(h.x, 0.0f, h.y),
            c + glm::vec3(h.x, 0.0f, -h.y)};
}

Engine::Rect CardFraming::HudRect(glm::vec2 screen, const Engine::Rect& safeArea) const {
    // The canvas scaler's factor: width and height matched on a log scale.
    const glm::vec2 ref = _settings.referenceResolution;
    // With a match of 0.5, a screen twice the reference width and equal in height gives 2^0.5,
    // about 1.41, so a HUD of 330 units takes about 467 pixels.
    const float m = _settings.matchWidthOrHeight;
    const float scale =
        std::exp2((1.0f - m) * std::log2(screen.x / ref.x) + m * std::log2(screen.y / ref.y));
    // From the screen's top edge (where the HUD is laid out) down to its height below the safe area's
    // top, so a HUD kept clear of a notch fits in it as well.
    const float bottom = safeArea.yMax() - _settings.hudHeight * scale;
    return Engine::Rect(0.0f, bottom, screen.x, screen.y - bottom);
}

Engine::Rect CardFraming::FreeRect(glm::vec2 screen, const Engine::Rect& safeArea) const {
    const Engine::Rect hud = HudRect(screen, safeArea);
    const float bottom = safeArea.yMin();
    // At least one pixel high, even where the HUD band reaches the safe area's bottom.
    return Engine::Rect(0.0f, bottom, screen.x, std::max(1.0f, hud.yMin() - bottom));
}

Engine::Rect CardFraming::ProjectedCard(const Engine::Camera& camera) const {
    // Starts inside out, so the first corner sets both bounds.
    glm::vec2 lo(std::numeric_limits<float>::max());
    glm::vec2 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : CardCorners()) {
        const glm::vec3 p = camera.WorldToScreenPoint(corner);
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return Engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

void CardFraming::Fit(Engine::Camera& camera) const {
    const glm::vec2 screen(static_cast<float>(camera.pixelWidth()), static_cast<float>(camera.pixelHeight()));
    const Engine::Rect free = FreeRect(screen, Engine::Screen::safeArea());
    const float gap = _settings.gap * screen.y;
    const float maxWidth = _settings.widthFraction * screen.x;
    const float maxHeight = std::max(1.0f, free.height - 2.0f * gap);
    Engine::Transform& t = camera.transform();
    const glm::vec3 forward = t.forward();
    const glm::vec3 up = t.up();
    // For a perspective projection this entry is 1 / tan(half the vertical field of view), so the
    // view is 2 * distance * tanHalf high at a given distance.
    const float tanHalf = 1.0f / camera.projectionMatrix()[1][1];

    // At a distance: slide along up until the card's middle sits in the middle of the free band.
    auto place = [&](float distance) {
        float shift = 0.0f;
        for (int i = 0; i < 8; ++i) {
            t.SetPosition(_settings.cardCenter - forward * distance + up * shift);
            const Engine::Rect card = ProjectedCard(camera);
            const float error = (card.center().y - free.center().y) / screen.y;  // of the screen height
            // Turns the error into world units: 0.1 of the screen at distance 20 with tanHalf 0.5
            // moves the camera up by 2, which lowers the card on screen. The card lies on the
            // ground rather than facing the camera, so one correction is only approximate and the
            // loop repeats it.
            shift += error * 2.0f * distance * tanHalf;
        }
        return ProjectedCard(camera);
    };
    float nearD = 1.0f;
    float farD = 500.0f;
    // Bisection, relying on the card shrinking with distance. farD only moves to distances that
    // fit, and stays at 500 if none tried does.
    for (int i = 0; i < 40; ++i) {
        const float d = 0.5f * (nearD + farD);
        const Engine::Rect card = place(d);
        const bool fits = card.width <= maxWidth && card.height <= maxHeight;
        (fits ? farD : nearD) = d;
    }
    // The last distance tried may have been one that didn't fit, so the camera is placed once more
    // at the accepted one.
    place(farD);
}

void CardFraming::Awake() {
    FitIfChanged();
}

void CardFraming::LateUpdate() {
    FitIfChanged();
}

void CardFraming::FitIfChanged() {
    auto* camera = gameObject().GetComponent<Engine::Camera>();
    // Nothing is recorded here, so a camera added later is fitted on the next LateUpdate.
    if (camera == nullptr) {
        return;
    }
    const glm::vec2 screen(static_cast<float>(camera->pixelWidth()), static_cast<float>(camera->pixelHeight()));
    const Engine::Rect safe = Engine::Screen::safeArea();
    // An empty optional equals no size, so the first call and the one after Configure always fit.
    if (_fittedScreen == screen && _fittedSafeArea == safe) {
        return;
    }
    _fittedScreen = screen;
    _fittedSafeArea = safe;
    Fit(*camera);
}

}  // namespace CoreMechanic::Paintings
