/*
 * Shows one randomly drawn word at a time as a banner that pops up, holds, fades and deactivates
 * its object. SetSettings must come first, since the other methods use its pointers and words
 * unchecked. Show resets whatever an earlier run left and starts the coroutine Play, which Show,
 * Hide and destruction can cut short through the token in _showing and the tweens in _tweens.
 */
#include "game/ui/WinBanner.h"

#include <stdexcept>

#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/TweenTask.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace GameUI {

void WinBanner::SetSettings(Settings settings) {
    if (settings.body == nullptr || settings.text == nullptr || settings.words.empty()) {
        throw std::logic_error("WinBanner: no body, text or words");
    }
    _settings = std::move(settings);
}

const std::string& WinBanner::Show() {
    StopPlaying();
    const int index = Engine::Random::Range(0, static_cast<int>(_settings.words.size()));
    _settings.text->SetText(_settings.words[static_cast<size_t>(index)]);
    // The last run leaves the alpha wherever its fade stopped, 0 after a full one, so it is put
    // back before the banner is seen.
    SetFade(1.0f);
    // Small at once, so that the banner is not seen at full size before its pop-up.
    _settings.body->SetLocalScale(glm::vec3(0.0f));
    gameObject().SetActive(true);
    // Linked, so that either StopPlaying or the object's destruction cancels the run.
    _showing.emplace(
        Engine::CancellationTokenSource::CreateLinkedTokenSource(gameObject().GetCancellationTokenOnDestroy()));
    Play(_showing->Token()).Forget();
    return _settings.text->text();
}

void WinBanner::Hide() {
    StopPlaying();
    gameObject().SetActive(false);
}

bool WinBanner::Showing() const { return gameObject().activeSelf(); }

const std::string& WinBanner::Word() const { return _settings.text->text(); }

// Keeps the alpha in _fade as well, because the fade tween reads its current value from there.
void WinBanner::SetFade(float alpha) {
    _fade = alpha;
    for (Engine::Graphic* graphic : _settings.graphics) {
        graphic->SetTint(Engine::Color(1.0f, 1.0f, 1.0f, alpha));
    }
}

void WinBanner::OnDestroy() {
    for (Engine::Tween& tween : _tweens) {
        tween.Kill();
    }
    _tweens.clear();
}

void WinBanner::StopPlaying() {
    if (_showing) {
        // Without this, an interrupted run could go on to deactivate a banner that has just been
        // shown again.
        _showing->Cancel();
        _showing.reset();
    }
    for (Engine::Tween& tween : _tweens) {
        tween.Kill();
    }
    _tweens.clear();
}

Engine::Task<> WinBanner::Play(Engine::CancellationToken ct) {
    Engine::Transform& body = *_settings.body;
    Engine::Tween pop = Engine::DOScale(body, glm::vec3(1.0f), _settings.popTime).SetEase(_settings.curve);
    _tweens.push_back(pop);
    co_await Engine::ToTask(pop, ct);
    co_await Engine::Delay(_settings.holdTime, ct);
    _tweens.push_back(Engine::DOScale(body, glm::vec3(_settings.fadeScale), _settings.fadeTime));
    // Through the tint, which is applied at draw time: a fade of the colours would rebuild the banner's
    // quads every frame.
    _tweens.push_back(Engine::Tweens::To([this] { return _fade; }, [this](float value) { SetFade(value); }, 0.0f,
                                         _settings.fadeTime));
    // Growth and fade run side by side, so one wait covers both: with times of 0.3, 1 and 0.5 the
    // banner goes inactive after about 1.8 seconds.
    co_await Engine::Delay(_settings.fadeTime, ct);
    _tweens.clear();
    gameObject().SetActive(false);
}

}  // namespace GameUI
