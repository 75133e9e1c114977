#pragma once

#include <array>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/dudes/Waypoint.h"

namespace Engine {
class Camera;
class Image;
class Material;
class PlayerPrefs;
class ParticleSystem;
class RawImage;
class RectTransform;
class Texture2D;
}  // namespace Engine

namespace CoreMechanic::Paintings {

class Blob;
class Painting;
class PaintingCanvas;

// The painting as the player sees it: a world-space panel lying on the ground with the painted colours
// (main layer), the line drawing, the decoration picture, twinkling stars and a highlight bar swept over
// the finished picture. It also converts between normalized canvas coordinates (the unit square of the
// mask, (0, 0) bottom-left) and scene positions, through the main layer's rectangle.
//
// The panel's layout is fixed for the run: the main layer's corners are taken once, in Construct.
//
// The colour guide is the view's alone: while the player's "ColorGuide" switch is on (ColorGuide.h), the
// main layer draws with "Painting/Guide", which tints the regions the canvas leaves unpainted with their
// mask colours; the canvas and everything that reads it stay as they are. With the switch off the main
// layer draws as any image does. A change of the switch shows in the frame it is made.
//
// The colour symbols (ColorSymbols.h, "ColorSymbols" in the store, off when absent) are the view's too:
// while on, the same material tiles each unpainted region with its colour's symbol, over the guide's
// tint, or over plain white when the guide is off. The view also publishes the shown painting's palette
// and the symbol atlas as the global textures "_SymbolPalette" and "_SymbolAtlas", which the dudes'
// belly symbols read.
class PaintingCanvasUI : public Engine::Component {
public:
    // How strongly the guide shows (template data): the flat share of the region's colour, the extra
    // share on the stripes, and the stripes' period in mask pixels.
    struct Guide {
        float strength = 0.18f;
        float hatch = 0.12f;
        float stripe = 28.0f;
    };

    // The colour symbols (template data): the atlas (null: no symbols), how many tiles lie across the
    // picture's width, and how strongly the symbol's ink shows over the tint.
    struct Symbols {
        Engine::Texture2D* atlas = nullptr;
        float tiles = 11.0f;
        float ink = 0.5f;
    };

    // What the template sets up (none of it owned here).
    struct Layers {
        Engine::RawImage* mainLayer = nullptr;       // shows the canvas colours; its rectangle is the canvas area
        Engine::RawImage* highlightLayer = nullptr;  // holds the highlight bar, clipped to the picture
        Engine::Image* linesLayer = nullptr;         // the outline
        Engine::Image* effectLayer = nullptr;        // the decoration picture
        Engine::ParticleSystem* stars = nullptr;
        Engine::RectTransform* highlight = nullptr;  // the swept bar, in the main layer's local frame
        float highlightTime = 1.0f;                  // seconds of the sweep
    };

    // Wires the layers; the template builder calls it before the panel is injected.
    void SetLayers(const Layers& layers);
    const Layers& layers() const { return _layers; }
    void SetGuide(const Guide& guide) { _guide = guide; }
    const Guide& guide() const { return _guide; }
    void SetSymbols(const Symbols& symbols) { _symbols = symbols; }
    const Symbols& symbols() const { return _symbols; }

    void Inject(Engine::Container& container) override;
    void Construct(Engine::Camera& mainCamera);
    PaintingCanvasUI();
    ~PaintingCanvasUI() override;

    // Whether the main layer draws with the colour guide now (as of the last frame's LateUpdate or
    // RefreshGuide).
    bool IsGuideShown() const;
    // Whether the main layer draws the colour symbols now (as IsGuideShown).
    bool AreSymbolsShown() const;
    // Follows the player's switches at once; LateUpdate does this every frame. Without a store (a bare
    // panel) the guide is on, as on a fresh install; without a graphics context it is never drawn.
    void RefreshGuide();

    // The hints' pulses, drawn by the view only (the canvas is never touched): the unpainted region of
    // mask colour `region` lightens towards its colour by `regionPulse`, and every unpainted region by
    // `allPulse` (each 0 to 1; 0 and 0 show nothing). Shown from the next RefreshGuide on.
    void SetHintPulse(const Engine::Color& region, float regionPulse, float allPulse);
    float HintRegionPulse() const { return _hintRegionPulse; }
    float HintAllPulse() const { return _hintAllPulse; }

    // Shows the canvas colours and the painting's outline and effect (a painting without an effect hides
    // that layer). The canvas's painting must have its pictures loaded; the painting shown before, when it
    // is another, releases its pictures (the canvas has moved on from it too).
    void Display(PaintingCanvas& newCanvas);
    // The painting whose pictures the layers show; null before the first Display.
    const Painting* Shown() const { return _shown; }

    Dudes::Waypoint GetWaypoint(const Blob& blob) const;
    // Normalized canvas coordinates (clamped to the unit square) to a scene position on the panel.
    glm::vec3 GetWorldPosition(glm::vec2 viewport) const;
    // A scene position to normalized canvas coordinates, clamped to the unit square (0 on an axis where the
    // panel has no extent).
    glm::vec2 GetViewportPosition(const glm::vec3& worldPosition) const;

    // Fades the outline and effect in over `time` seconds; ends with the outline's fade.
    Engine::Task<> AnimateShow(float time);
    // Fades the outline and effect out over `time` seconds, without waiting.
    void AnimateHide(float time);
    // Whether the outline and effect have faded out all the way (they draw nothing), shown or not.
    bool PicturesHidden() const;
    // Once they have: the layers let go of the outline and effect of the painting shown, and it releases
    // them (its mask stays, for the canvas's wash-out). The next Display shows a painting's again.
    void ReleaseHiddenPictures();

    void ActivateStars();
    // The stars stop emitting; those already out twinkle to their end.
    void FadeStars();

    // Sweeps the highlight across the picture; cancelling `ct` stops it where it is. The stars stop
    // emitting however it ends.
    Engine::Task<> AnimateComplete(Engine::CancellationToken ct);

protected:
    void LateUpdate() override { RefreshGuide(); }

private:
    void RefreshSymbolPalette();

    Layers _layers;
    Guide _guide;
    Symbols _symbols;
    bool _guideTint = false;    // what the guide material was last set to show
    bool _symbolsShown = false;
    Engine::Color _hintRegion;
    float _hintRegionPulse = 0.0f;
    float _hintAllPulse = 0.0f;
    bool _hintApplied = false;  // whether the material holds the pulses above
    std::unique_ptr<Engine::Texture2D> _palette;  // the shown painting's palette, one texel a colour (readable: tiny)
    std::vector<Engine::Color> _paletteColors;     // what _palette holds
    Engine::PlayerPrefs* _prefs = nullptr;
    std::unique_ptr<Engine::Material> _guideMaterial;  // made on first use (it needs a graphics context)
    Engine::Camera* _camera = nullptr;
    Painting* _shown = nullptr;
    std::array<glm::vec3, 4> _localCorners{};  // bottom-left, top-left, top-right, bottom-right
    std::array<glm::vec3, 4> _worldCorners{};  // the same local corners; only the waypoint radius reads them
};

}  // namespace CoreMechanic::Paintings
