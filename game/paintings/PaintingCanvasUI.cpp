/*
 * Drives the painting panel: it puts a canvas's colours, outline and effect on layers, and draws
 * the colour guide, symbols and hint pulses through one extra material on the main layer.
 * SetLayers comes first, then Construct takes the main layer's corners, and Display chooses the
 * painting whose mask and palette the rest reads. RefreshGuide is the one place that turns the
 * player's switches and the stored hint pulses into material state; the setters only remember
 * values for it. The coordinate methods rest on the corners taken in Construct, and the fades end
 * in PicturesHidden, which gates ReleaseHiddenPictures.
 */
#include "game/paintings/PaintingCanvasUI.h"

#include <algorithm>
#include <stdexcept>

#include "engine/particles/ParticleSystem.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/TweenTask.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/ExecuteAnyway.h"
#include "foundation/Utils.h"
#include "game/paintings/Blob.h"
#include "game/paintings/ColorGuide.h"
#include "game/paintings/ColorSymbols.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic::Paintings {

namespace {

// The static looks the name up on the first call and keeps the id, so the per-frame refresh does
// no string lookups. The helpers below work the same way.
int MaskTexId() {
    static const int id = Engine::Shader::PropertyToID("_MaskTex");
    return id;
}
int SymbolAtlasId() {
    static const int id = Engine::Shader::PropertyToID(ColorSymbols::AtlasProperty);
    return id;
}
int SymbolPaletteId() {
    static const int id = Engine::Shader::PropertyToID(ColorSymbols::PaletteProperty);
    return id;
}

int HintColorId() {
    static const int id = Engine::Shader::PropertyToID("_HintColor");
    return id;
}
int HintRegionPulseId() {
    static const int id = Engine::Shader::PropertyToID("_HintRegionPulse");
    return id;
}
int HintAllPulseId() {
    static const int id = Engine::Shader::PropertyToID("_HintAllPulse");
    return id;
}

// Where value lies between from and to, held to 0..1: with from 2 and to 6, a value of 3 gives
// 0.25 and a value of 9 gives 1. A reversed range works too, since both differences change sign.
// Equal ends give 0 instead of a division by zero.
float Unit(float value, float from, float to) {
    const float extent = to - from;
    if (extent == 0.0f) {
        return 0.0f;
    }
    return std::clamp((value - from) / extent, 0.0f, 1.0f);
}

}  // namespace

// Checks before it stores, so a throw leaves the former layers in place. The stars are not
// required: the methods that use them test for null.
void PaintingCanvasUI::SetLayers(const Layers& layers) {
    if (layers.mainLayer == nullptr || layers.linesLayer == nullptr || layers.effectLayer == nullptr ||
        layers.highlight == nullptr) {
        throw std::invalid_argument("PaintingCanvasUI needs its main, lines and effect layers and the highlight");
    }
    _layers = layers;
}

PaintingCanvasUI::PaintingCanvasUI() = default;
PaintingCanvasUI::~PaintingCanvasUI() {
    // The globals must not outlive the textures they name.
    const Engine::MaterialPropertyBlock& globals = Engine::Shader::globalProperties();
    // Cleared only while the global still names this panel's texture; if another panel has
    // published its own since, that one stays. This body runs before the members are destroyed, so
    // _palette can still be compared.
    if (_palette != nullptr && globals.GetTexture(SymbolPaletteId()) == _palette.get()) {
        Engine::Shader::SetGlobalTexture(SymbolPaletteId(), nullptr);
    }
    if (_symbols.atlas != nullptr && globals.GetTexture(SymbolAtlasId()) == _symbols.atlas) {
        Engine::Shader::SetGlobalTexture(SymbolAtlasId(), nullptr);
    }
}

void PaintingCanvasUI::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &PaintingCanvasUI::Construct);
    // The guide's switch lives in the player store; a panel made without one shows the guide.
    _prefs = container.TryResolve<Engine::PlayerPrefs>();
}

bool PaintingCanvasUI::IsGuideShown() const {
    // The tint flag is needed besides the material: with the guide off, symbols or a hint pulse
    // alone can put the same material on the layer.
    return _guideMaterial != nullptr && _layers.mainLayer->material() == _guideMaterial.get() && _guideTint;
}

bool PaintingCanvasUI::AreSymbolsShown() const {
    return _guideMaterial != nullptr && _layers.mainLayer->material() == _guideMaterial.get() && _symbolsShown;
}

// Needs _shown and _guideMaterial to be set, which RefreshGuide checks before the call. It runs on
// each refresh with symbols on, so an equal list of colours returns early, even when the painting
// is another one.
void PaintingCanvasUI::RefreshSymbolPalette() {
    const std::vector<Engine::Color>& colors = _shown->ActivePalette();
    if (_palette != nullptr && colors == _paletteColors) {
        return;
    }
    // A new painting (or a changed palette): made again, which costs a level's start, not a frame.
    _paletteColors = colors;
    // One texel a colour, so five colours make a 5x1 texture. An empty palette still gets one
    // clear texel, as the width may not be 0.
    const int width = std::max(1, static_cast<int>(colors.size()));
    _palette = std::make_unique<Engine::Texture2D>(width, 1, Engine::TextureFormat::RGBA8, /*readable=*/true);
    // Point filtering keeps neighbouring colours from blending into each other.
    _palette->SetFilterMode(Engine::FilterMode::Point);
    _palette->SetWrapMode(Engine::TextureWrapMode::Clamp);
    std::vector<Engine::Color> texels(static_cast<size_t>(width), Engine::Color::Clear());
    std::copy(colors.begin(), colors.end(), texels.begin());
    _palette->SetPixels(texels);
    _palette->Apply();
    // The assignment above destroyed the former texture, so the material and the global must both
    // be pointed at the new one before anything draws with them.
    _guideMaterial->SetTexture(SymbolPaletteId(), _palette.get());
    Engine::Shader::SetGlobalTexture(SymbolPaletteId(), _palette.get());
}

void PaintingCanvasUI::RefreshGuide() {
    // Without a store the two switches fall to opposite sides: the guide is on, the symbols are
    // off.
    const bool guideOn = _prefs == nullptr || ColorGuide::Enabled(*_prefs);
    const bool symbolsOn = _prefs != nullptr && _symbols.atlas != nullptr && ColorSymbols::Enabled(*_prefs);
    // A running pulse needs the material even with both switches off; the guide's strength and
    // hatch are then 0.
    const bool hinting = _hintRegionPulse > 0.0f || _hintAllPulse > 0.0f;
    const bool wanted = (guideOn || symbolsOn || hinting) && _shown != nullptr && _shown->HasMask();
    if (wanted && _guideMaterial == nullptr) {
        if (Engine::GraphicsContext::Current() == nullptr) {
            return;  // nothing is drawn anyway
        }
        _guideMaterial = std::make_unique<Engine::Material>(Engine::Shader::Find("Painting/Guide"));
        // The stripe, tiles, ink and atlas are copied only here, so SetGuide and SetSymbols must
        // set them before the material is first made.
        _guideMaterial->SetFloat("_GuideStripe", _guide.stripe);
        _guideMaterial->SetFloat("_SymbolTiles", _symbols.tiles);
        _guideMaterial->SetFloat("_SymbolInk", _symbols.ink);
        _guideMaterial->SetTexture(SymbolAtlasId(), _symbols.atlas);
        _guideMaterial->SetFloat(HintRegionPulseId(), 0.0f);
        _guideMaterial->SetFloat(HintAllPulseId(), 0.0f);
        // The zeros above are only a start: SetHintPulse may have stored pulses before the
        // material existed, and false makes the block below write them.
        _hintApplied = false;
        // Apply below sets what the switches ask for.
        _guideTint = !guideOn;
        _symbolsShown = !symbolsOn;
    }
    if (wanted) {
        // The mask of the painting shown: a painting that let its pictures go and took them up again has a
        // new one.
        if (_guideMaterial->GetTexture(MaskTexId()) != &_shown->MaskTexture()) {
            _guideMaterial->SetTexture(MaskTexId(), &_shown->MaskTexture());
        }
        // The remembered states keep an unchanged frame from writing these values again. With
        // guideOn true on a new material, _guideTint was just set to false, so the two differ and
        // the strengths are written once.
        if (_guideTint != guideOn) {
            // Symbols without the guide lie on plain white.
            _guideMaterial->SetFloat("_GuideStrength", guideOn ? _guide.strength : 0.0f);
            _guideMaterial->SetFloat("_GuideHatch", guideOn ? _guide.hatch : 0.0f);
            _guideTint = guideOn;
        }
        // A change made while the material is not wanted stays pending and is written when it next
        // is, so an old pulse does not come back with the guide.
        if (!_hintApplied) {
            _guideMaterial->SetColor(HintColorId(), _hintRegion);
            _guideMaterial->SetFloat(HintRegionPulseId(), _hintRegionPulse);
            _guideMaterial->SetFloat(HintAllPulseId(), _hintAllPulse);
            _hintApplied = true;
        }
        if (_symbolsShown != symbolsOn) {
            _guideMaterial->SetFloat("_SymbolShown", symbolsOn ? 1.0f : 0.0f);
            _symbolsShown = symbolsOn;
        }
    }
    if (symbolsOn && _shown != nullptr && _shown->HasMask() && _guideMaterial != nullptr) {
        RefreshSymbolPalette();
        // Checked on each refresh with symbols on, so the atlas is published again if something
        // else has replaced the global.
        if (Engine::Shader::globalProperties().GetTexture(SymbolAtlasId()) != _symbols.atlas) {
            Engine::Shader::SetGlobalTexture(SymbolAtlasId(), _symbols.atlas);
        }
    }
    Engine::Material* material = wanted ? _guideMaterial.get() : nullptr;
    // When not wanted, the material only leaves the layer; it is kept, and turning a switch on
    // again makes no new one.
    if (_layers.mainLayer->material() != material) {
        _layers.mainLayer->SetMaterial(material);
    }
}

// Only stores the values, as the material may not exist yet. Clamping comes before the comparison
// so that it compares like with like: 1.3 after a stored 1 is no change.
void PaintingCanvasUI::SetHintPulse(const Engine::Color& region, float regionPulse, float allPulse) {
    regionPulse = std::clamp(regionPulse, 0.0f, 1.0f);
    allPulse = std::clamp(allPulse, 0.0f, 1.0f);
    if (region == _hintRegion && regionPulse == _hintRegionPulse && allPulse == _hintAllPulse) {
        return;
    }
    _hintRegion = region;
    _hintRegionPulse = regionPulse;
    _hintAllPulse = allPulse;
    _hintApplied = false;
}

// Reads the main layer, so SetLayers must have run. A panel without a Canvas component is accepted
// and just gets no camera set.
void PaintingCanvasUI::Construct(Engine::Camera& mainCamera) {
    _camera = &mainCamera;
    const Engine::RectTransform* rect = _layers.mainLayer->rectTransform();
    if (rect == nullptr) {
        throw std::logic_error("PaintingCanvasUI: the main layer has no RectTransform");
    }
    rect->GetLocalCorners(_localCorners);
    rect->GetLocalCorners(_worldCorners);
    if (auto* canvas = gameObject().GetComponent<Engine::Canvas>()) {
        canvas->SetWorldCamera(&mainCamera);
    }
}

// The panel keeps a plain pointer to the painting and reads it on later refreshes and in the next
// Display, so the painting must stay alive until another has taken its place.
void PaintingCanvasUI::Display(PaintingCanvas& newCanvas) {
    _layers.mainLayer->SetTexture(&newCanvas.ColorTexture());
    Painting& painting = newCanvas.Painting();
    _layers.linesLayer->SetSprite(&painting.Outline());
    _layers.effectLayer->SetSprite(painting.Effect());
    _layers.effectLayer->SetColor(painting.Effect() != nullptr ? Engine::Color::White() : Engine::Color::Clear());
    // The painting shown before is neither shown nor painted on any more: its pictures can go (it loads
    // them again should it come back).
    if (_shown != nullptr && _shown != &painting) {
        // By now the layers hold the new painting's sprites, so none still points at what is
        // released. The guide material may still name the old mask until the refresh at the end
        // replaces it or takes the material off the layer.
        _shown->Release();
    }
    _shown = &painting;
    // The guide reads the regions' colours from the mask of the painting shown.
    RefreshGuide();
}

// Two opposite corners are enough because the rectangle is axis-aligned in local space. With
// corners (-2, -1) and (2, 1), the viewport (0.75, 0.5) becomes local (1, 0), which the transform
// then carries into the scene.
glm::vec3 PaintingCanvasUI::GetWorldPosition(glm::vec2 viewport) const {
    const glm::vec3& c0 = _localCorners[0];
    const glm::vec3& c2 = _localCorners[2];
    const float tx = std::clamp(viewport.x, 0.0f, 1.0f);
    const float ty = std::clamp(viewport.y, 0.0f, 1.0f);
    const glm::vec3 local(c0.x + (c2.x - c0.x) * tx, c0.y + (c2.y - c0.y) * ty, 0.0f);
    return _layers.mainLayer->transform().TransformPoint(local);
}

// The inverse of GetWorldPosition: with the same corners, local (1, 0) gives (0.75, 0.5). The
// local z is dropped, so a point above the panel maps to the spot straight below it along the
// panel's own normal.
glm::vec2 PaintingCanvasUI::GetViewportPosition(const glm::vec3& worldPosition) const {
    const glm::vec3 local = _layers.mainLayer->transform().InverseTransformPoint(worldPosition);
    const glm::vec3& c0 = _localCorners[0];
    const glm::vec3& c2 = _localCorners[2];
    return {Unit(local.x, c0.x, c2.x), Unit(local.y, c0.y, c2.y)};
}

Dudes::Waypoint PaintingCanvasUI::GetWaypoint(const Blob& blob) const {
    Dudes::Waypoint waypoint;
    waypoint.Center = GetWorldPosition(blob.CenterPosition());
    waypoint.Color = blob.MaskColor();
    // The rectangle's width in the main layer's own units per canvas pixel (not scene units).
    const Engine::Texture* shown = _layers.mainLayer->texture();
    const float width = shown != nullptr ? static_cast<float>(shown->width()) : 0.0f;
    // With a local width of 4, a texture 1024 pixels wide and a blob radius of 128 this gives 4 *
    // 128 / 1024 = 0.5. The panel's scale is not applied here, though it is in Center. Without a
    // texture the radius is 0.
    waypoint.Radius = width > 0.0f ? (_worldCorners[2].x - _worldCorners[0].x) * blob.Radius() / width : 0.0f;
    return waypoint;
}

Engine::Task<> PaintingCanvasUI::AnimateShow(float time) {
    // The effect fades beside the outline; only the outline's fade is awaited. A painting without an effect
    // keeps that layer hidden: without a sprite it would draw as a plain quad in its colour, opaque black
    // once faded in, over the whole picture.
    if (_layers.effectLayer->sprite() != nullptr) {
        (void)Tools::Utils::FadeIn(*_layers.effectLayer, 1.0f, time, Engine::Ease::Linear);
    }
    co_await Tools::Utils::FadeIn(*_layers.linesLayer, 1.0f, time, Engine::Ease::Linear);
}

// Returns while the fades still run; PicturesHidden tells when they are through.
void PaintingCanvasUI::AnimateHide(float time) {
    (void)Tools::Utils::FadeOut(*_layers.effectLayer, time, Engine::Ease::Linear);
    (void)Tools::Utils::FadeOut(*_layers.linesLayer, time, Engine::Ease::Linear);
}

bool PaintingCanvasUI::PicturesHidden() const {
    // A quad with no alpha is never drawn: the pictures behind such layers are not read.
    const bool effectHidden = _layers.effectLayer->sprite() == nullptr || _layers.effectLayer->color().a <= 0.0f;
    // The lines layer counts as hidden by its alpha alone, with or without a sprite.
    return effectHidden && _layers.linesLayer->color().a <= 0.0f;
}

void PaintingCanvasUI::ReleaseHiddenPictures() {
    if (_shown == nullptr || !PicturesHidden()) {
        return;
    }
    // The sprites go first so that no layer points at a released picture. _shown stays set,
    // because RefreshGuide still reads that painting's mask and palette.
    _layers.linesLayer->SetSprite(nullptr);
    _layers.effectLayer->SetSprite(nullptr);
    _shown->ReleaseOutline();
}

void PaintingCanvasUI::ActivateStars() {
    if (_layers.stars != nullptr) {
        _layers.stars->Play();
    }
}

void PaintingCanvasUI::FadeStars() {
    if (_layers.stars != nullptr) {
        _layers.stars->Stop(/*withChildren=*/true, Engine::ParticleSystemStopBehavior::StopEmitting);
    }
}

Engine::Task<> PaintingCanvasUI::AnimateComplete(Engine::CancellationToken ct) {
    Engine::Transform& bar = _layers.highlight->transform();
    // The sweep runs diagonally, from left of the top-left corner to right of the bottom-right
    // one. With corners at (-2, 1) and (2, -1) the bar goes from (-2.5, 1) to (3.5, -1). It is
    // placed before it is activated, so it does not show where the last sweep left it.
    bar.SetLocalPosition(_localCorners[1] + glm::vec3(-0.5f, 0.0f, 0.0f));
    // The bar is shown only while it sweeps: at either end of the sweep it still reaches over the corners
    // of the picture.
    Engine::GameObject& barObject = _layers.highlight->gameObject();
    barObject.SetActive(true);
    // Set up before the wait so that the bar is hidden and the stars stopped on cancellation as
    // well as at the normal end. It captures the panel and the bar's object, so both must outlive
    // the sweep. Starting the stars is left to ActivateStars.
    Tools::ExecuteAnyway stopStars([this, &barObject] {
        barObject.SetActive(false);
        FadeStars();
    });
    co_await Engine::ToTask(Engine::DOLocalMove(bar, _localCorners[3] + glm::vec3(1.5f, 0.0f, 0.0f),
                                                _layers.highlightTime),
                            ct);
}

}  // namespace CoreMechanic::Paintings
