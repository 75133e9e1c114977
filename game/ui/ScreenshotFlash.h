#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/ui/Interfaces/IScreenshotFlash.h"

namespace Engine {
class Image;
}

namespace GameUI {

// A full-screen white flash, as when a photo is taken: up to maxAlpha in half the time, back to clear in
// the other half.
class ScreenshotFlash : public Engine::Component, public Interfaces::IScreenshotFlash {
public:
    void SetImage(Engine::Image& image, float maxAlpha) {
        _image = &image;
        _maxAlpha = maxAlpha;
    }
    float maxAlpha() const { return _maxAlpha; }

    Engine::Event<>& Closed() override { return _closed; }
    void Flash(float time) override;
    void Hide() override;

protected:
    void Start() override;

private:
    Engine::Event<> _closed;
    Engine::Image* _image = nullptr;
    float _maxAlpha = 1.0f;
};

}  // namespace GameUI
