#include "game/paintings/Painter.h"

#include <algorithm>
#include <cctype>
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
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/PaintingCanvas.h"

namespace CoreMechanic::Paintings {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The file an asset name such as "Textures/noise" stands for under `root`: each part of the name matched
// exactly, or else ignoring case (asset names are written as the editor shows them, folders on disk are
// lower case).
std::optional<std::filesystem::path> FindAsset(const std::filesystem::path& root, const std::string& name,
                                               const std::string& extension) {
    std::filesystem::path current = root;
    const std::filesystem::path relative = std::filesystem::path(name + extension).lexically_normal();
    for (const std::filesystem::path& part : relative) {
        std::error_code ec;
        if (std::filesystem::exists(current / part, ec)) {
            current /= part;
            continue;
        }
        std::optional<std::filesystem::path> match;
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
            if (SameIgnoringCase(entry.path().filename().string(), part.string())) {
                match = entry.path();
                break;
            }
        }
        if (!match) {
            return std::nullopt;
        }
        current = *match;
    }
    return std::filesystem::is_regular_file(current) ? std::optional(current) : std::nullopt;
}

}  // namespace

Painter::Painter(const PainterShaders& shaders)
    : _animatedBrush(shaders.AnimatedShader()),
      _animatedAllBrush(shaders.AnimatedAllShader()),
      _clearMaterial(std::make_unique<Engine::Material>(shaders.ClearShader())) {}

Painter::~Painter() {
    // Shaders must not sample the noise texture once it is gone.
    if (_noiseTexture && Engine::Shader::globalProperties().GetTexture(NoiseTex) == _noiseTexture.get()) {
        Engine::Shader::SetGlobalTexture(NoiseTex, nullptr);
    }
}

void Painter::Construct(const Configs::PaintingsConfig& config) {
    const std::filesystem::path root = Engine::Application::assetsPath();
    const std::optional<std::filesystem::path> file = FindAsset(root, config.NoiseTexture(), ".png");
    if (!file) {
        throw Configs::ConfigError(std::string(Configs::PaintingsConfig::FileName) +
                                   ": noiseTexture: no image '" + config.NoiseTexture() + ".png' under '" +
                                   root.string() + "'");
    }
    _noiseTexture = Engine::Texture2D::FromFile(*file);
    _noiseTexture->SetName(config.NoiseTexture());
    Engine::Shader::SetGlobalTexture(NoiseTex, _noiseTexture.get());
}

std::unique_ptr<PaintingCanvas> Painter::CreateCanvas(const CreateCanvasParameters& parameters) {
    std::unique_ptr<PaintingCanvas> canvas(
        new PaintingCanvas(parameters.Origin(), parameters.Width(), parameters.Height()));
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
    while (!_activeAnimations.empty()) {
        FinishAnimation(*_activeAnimations.front());
    }
}

void Painter::FinishAnimation(CanvasAnimation& animation) {
    {
        Brushes::BaseBrush::SetForceFinish(true);
        Tools::ExecuteAnyway clearForce([] { Brushes::BaseBrush::SetForceFinish(false); });
        while (!animation.IsFinished()) {
            animation.MoveNext();
        }
    }
    Forget(animation);
}

CanvasAnimation& Painter::SaveAnimation(CanvasAnimation& animation) {
    _activeAnimations.push_back(&animation);
    animation.Finished().Subscribe([this, &animation] { Forget(animation); });
    return animation;
}

void Painter::Forget(CanvasAnimation& animation) {
    auto it = std::ranges::find(_activeAnimations, &animation);
    if (it != _activeAnimations.end()) {
        _activeAnimations.erase(it);
    }
}

}  // namespace CoreMechanic::Paintings
