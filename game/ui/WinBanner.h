#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace Engine {
class Graphic;
class Text;
class Transform;
}  // namespace Engine

namespace GameUI {

// The word over a finished painting ("Great!", "Lovely!", ...): it pops up from nothing, stands a moment,
// then fades out and goes inactive by itself. One copy, made from TemplateName, serves every win.
class WinBanner : public Engine::Component {
public:
    static constexpr const char* TemplateName = "UI/WinBanner";

    struct Settings {
        Engine::Transform* body = nullptr;      // what pops (the pill and the word)
        Engine::Text* text = nullptr;           // shows the word
        std::vector<Engine::Graphic*> graphics;  // what fades (through its tint)
        std::vector<std::string> words;         // one of them per win, drawn from the game's generator
        float popTime = 0.0f;                   // seconds of the pop-up, eased by `curve`
        float holdTime = 0.0f;                  // seconds it stands at full size
        float fadeTime = 0.0f;                  // seconds of the fade-out
        float fadeScale = 1.0f;                 // the size it grows to while fading
        Engine::AnimationCurve curve;
        std::string confettiEffect;             // the burst that goes with it (the celebration plays it)
    };
    // From the template, before the banner is activated.
    void SetSettings(Settings settings);
    const Settings& settings() const { return _settings; }

    // Picks a word, activates the banner and plays it through; a banner still showing starts over.
    // Returns the word.
    const std::string& Show();
    // Gone at once (a restart).
    void Hide();
    // Shown and not yet faded out.
    bool Showing() const;
    const std::string& Word() const;

protected:
    void OnDestroy() override;

private:
    Engine::Task<> Play(Engine::CancellationToken ct);
    void StopPlaying();
    void SetFade(float alpha);

    Settings _settings;
    float _fade = 1.0f;  // the alpha of the graphics' tint
    std::optional<Engine::CancellationTokenSource> _showing;  // in place: a pooled source, no heap per win
    std::vector<Engine::Tween> _tweens;
};

}  // namespace GameUI
