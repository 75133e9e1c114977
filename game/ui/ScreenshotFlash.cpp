/*
 * Tweens an image up to white and back to clear, and raises Closed before asking for its object's
 * destruction. Flash does nothing until SetImage has supplied an image.
 */
#include "game/ui/ScreenshotFlash.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Image.h"

namespace GameUI {

namespace {
const Engine::Color Clear(0.0f, 0.0f, 0.0f, 0.0f);
}

void ScreenshotFlash::Start() {
    if (_image != nullptr) {
        _image->SetColor(Clear);
    }
}

void ScreenshotFlash::Flash(float time) {
    if (_image == nullptr) {
        return;
    }
    // Copied to a local so that the completion callback captures the image pointer itself and not
    // this component.
    Engine::Image* image = _image;
    const float half = time * 0.5f;
    Engine::DOColor(*image, Engine::Color(1.0f, 1.0f, 1.0f, _maxAlpha), half).OnComplete([image, half] {
        Engine::DOColor(*image, Clear, half);
    });
}

void ScreenshotFlash::Hide() {
    _closed.Invoke();
    Engine::GameObject::Destroy(gameObject());
}

}  // namespace GameUI
