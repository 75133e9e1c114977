/*
 * Creates canvases and runs the paint animations on them, through one brush for a single region
 * and one for the whole canvas. Each started animation goes into a list and gets an end handler
 * that takes it out again; stepping it is up to the caller, unless the painter is told to force it
 * to its last frame. The canvas being erased and the animations share no lock-step: erasing leaves
 * the list alone. The noise texture is published to all shaders by Construct and withdrawn by the
 * destructor.
 */
#include "game/paintings/Painter.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/platform/Application.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "foundation/ConfigLoader.h"
#include "foundation/ExecuteAnyway.h"
#include "foundation/PaintingsConfig.h"
#include "game/paintings/CanvasAnimation.h"
#include "foundation/AssetPath.h"
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic::Paintings {

Painter::Painter(const PainterShaders& shaders)
    : _animatedBrush(shaders.AnimatedShader()),
      _animatedAllBrush(shaders.AnimatedAllShader()),
      _clearMaterial(std::make_unique<Engine::Material>(shaders.ClearShader())) {}

Painter::~Painter() {
    // Shaders must not sample the noise texture once it is gone.
    if (_noiseTexture && Engine::Shader::globalProperties().GetTexture(NoiseTex) == _noiseTexture.get()) {
        // Reached only while the global still points at this painter's texture, so one published
        // later by someone else stays in place.
        Engine::Shader::SetGlobalTexture(NoiseTex, nullptr);
    }
}

// The configured name has no extension: "grain" is looked up as "grain.png". A refused name and an
// absent file both throw before anything is loaded, so a texture published earlier stays.
void Painter::Construct(const Configs::PaintingsConfig& config) {
    const std::filesystem::path root = Engine::Application::assetsPath();
    const std::string field = std::string(Configs::PaintingsConfig::FileName) + ": field \"noiseTexture\": ";
    const Tools::AssetFile file = Tools::FindAssetFile(root, config.NoiseTexture() + ".png");
    if (file.Refused()) {
        throw Configs::ConfigError(field + file.RefusalMessage(config.NoiseTexture() + ".png"));
    }
    if (!file.exists) {
        throw Configs::ConfigError(field + "no image '" + config.NoiseTexture() + ".png' under '" +
                                   root.string() + "'");
    }
    _noiseTexture = Engine::Texture2D::FromFile(file.path);
    _noiseTexture->SetName(config.NoiseTexture());
    Engine::Shader::SetGlobalTexture(NoiseTex, _noiseTexture.get());
}

std::unique_ptr<PaintingCanvas> Painter::CreateCanvas(const CreateCanvasParameters& parameters) {
    std::unique_ptr<PaintingCanvas> canvas(
        new PaintingCanvas(parameters.Origin(), parameters.Width(), parameters.Height()));
    // Emptied without ending those animations; when one ends later, its handler finds nothing to
    // remove, which Forget allows.
    _activeAnimations = {};
    ErasePaint(*canvas);
    return canvas;
}

CanvasAnimation& Painter::PaintBlob(PaintingCanvas& canvas, const Engine::Color& blobColor,
                                    const Engine::Color& targetColor, glm::vec2 animationOrigin, float time) {
    return SaveAnimation(_animatedBrush.PaintBlob(canvas, blobColor, targetColor, animationOrigin, time));
}

CanvasAnimation& Painter::ClearAllBlobs(PaintingCanvas& canvas, glm::vec2 animationOrigin, float time) {
    return SaveAnimation(_animatedAllBrush.PaintBlob(canvas, Engine::Color::Clear(), Engine::Color::White(),
                                                     animationOrigin, time));
}

void Painter::ErasePaint(PaintingCanvas& canvas) {
    _clearMaterial->SetColor(Engine::Color::Clear());
    Engine::Graphics::Blit(&Engine::Texture2D::whiteTexture(), &canvas.ColorTexture(), _clearMaterial.get());
}

void Painter::FinishAllAnimations() {
    // Takes the front each time because finishing removes it: with A and B tracked, A goes and B
    // becomes the front. An animation that an end handler adds meanwhile is reached too.
    while (!_activeAnimations.empty()) {
        FinishAnimation(*_activeAnimations.front());
    }
}

void Painter::FinishAnimation(CanvasAnimation& animation) {
    if (animation.IsFinished()) {
        // Started but never stepped: it has nothing to finish and does not end.
        Forget(animation);
        return;
    }
    // Its end forgets it (the Finished handler); a handler of that end may already have taken it up for a
    // new paint, which must stay tracked.
    Brushes::BaseBrush::SetForceFinish(true);
    Tools::ExecuteAnyway clearForce([] { Brushes::BaseBrush::SetForceFinish(false); });
    // After a step the object may already carry a new, unstepped paint. That reads as finished as
    // well, so the loop stops there.
    while (!animation.IsFinished()) {
        animation.MoveNext();
    }
}

CanvasAnimation& Painter::SaveAnimation(CanvasAnimation& animation) {
    _activeAnimations.push_back(&animation);
    // The handler captures this painter, which must still exist when the animation ends.
    animation.Finished().Subscribe([this, &animation] { Forget(animation); });
    return animation;
}

void Painter::Forget(CanvasAnimation& animation) {
    auto it = std::find(_activeAnimations.begin(), _activeAnimations.end(), &animation);
    if (it != _activeAnimations.end()) {
        // Erasing in place keeps the others in start order.
        _activeAnimations.erase(it);
    }
}

}  // namespace CoreMechanic::Paintings
