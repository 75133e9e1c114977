#include "game/paintings/CanvasAnimation.h"

#include <stdexcept>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace CoreMechanic::Paintings {

CanvasAnimation::CanvasAnimation() { _finished.Subscribe([] {}); }

CanvasAnimation::~CanvasAnimation() = default;

bool CanvasAnimation::MoveNext() {
    if (_steps) {
        const bool advanced = _steps->MoveNext();
        _isFinished = !advanced;
        if (advanced) {
            return true;
        }
    } else {
        _isFinished = true;
    }
    // Whoever subscribed for this run is done with it. A handler may already have taken the animation up
    // again (a paint started from Finished gets it back from the pool): its subscriptions stay.
    ++_ends;
    _finished.InvokeOnce();
    _finished.Subscribe([] {});
    return false;
}

void CanvasAnimation::Reset() {
    if (!_steps) {
        throw std::logic_error("CanvasAnimation::Reset: the animation has no steps to reset");
    }
    _steps->Reset();
}

Engine::Material& CanvasAnimation::GetMaterial(Engine::Shader& shader) {
    SetShader(shader);
    return *_material;
}

void CanvasAnimation::StartAnimation(std::unique_ptr<Steps> steps) {
    _steps = std::move(steps);
}

void CanvasAnimation::SetShader(Engine::Shader& shader) {
    if (!_material) {
        _material = std::make_unique<Engine::Material>(shader);
    } else if (&_material->shader() != &shader) {
        _material->SetShader(shader);
    }
}

}  // namespace CoreMechanic::Paintings
