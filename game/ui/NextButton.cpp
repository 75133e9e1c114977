#include "game/ui/NextButton.h"

#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "game/flow/ISoundPlayer.h"

namespace GameUI {

namespace {
const glm::vec3 PeakScale(1.05f);
const glm::vec3 RestScale(1.0f);
}  // namespace

void NextButton::Awake() {
    if (_settings.button == nullptr) {
        throw std::logic_error("NextButton: no button");
    }
    _settings.button->onClick() += [this] {
        if (_sound != nullptr) {
            _sound->PlayClick();
        }
        _clicked.Invoke();
    };
    PopUp();
}

void NextButton::PopUp() {
    Engine::Transform& t = _settings.button->transform();
    // The pop-up starts from nothing at once, so the button is not seen at full size first.
    _popUp = Engine::DOScale(t, PeakScale, _settings.scaleTime)
                 .From(glm::vec3(0.0f))
                 .SetEase(_settings.curve)
                 .OnComplete([this] { StartPulse(); });
}

void NextButton::Inject(Engine::Container& container) { _sound = container.TryResolve<CoreMechanic::ISoundPlayer>(); }

void NextButton::StartPulse() {
    Engine::Transform& t = _settings.button->transform();
    _pulse = Engine::Tweens::Sequence()
                 .Append(Engine::DOScale(t, RestScale, _settings.shrinkTime))
                 .Append(Engine::DOScale(t, PeakScale, _settings.scaleTime))
                 .SetLoops(-1, Engine::LoopType::Yoyo)
                 .SetLink(_settings.button->gameObject().GetCancellationTokenOnDestroy());
}

void NextButton::Hide() {
    _closed.Invoke();
    if (!_keep) {
        Engine::GameObject::Destroy(gameObject());
        return;
    }
    if (_parked) {
        return;  // a second Hide in the frame
    }
    // Out of the scene until it is shown again: nothing of it moves, is drawn or takes a press.
    _parked = true;
    _hiddenFrame = Engine::Time::frameCount();
    _popUp.Kill();
    _pulse.Kill();
    gameObject().SetActive(false);
}

bool NextButton::ReadyToReopen() const {
    return _parked && !gameObject().IsDestroyed() && Engine::Time::frameCount() > _hiddenFrame;
}

void NextButton::Reopen() {
    if (!ReadyToReopen()) {
        throw std::logic_error("NextButton: reopened while shown or within the frame of its Hide");
    }
    // As a new copy: nobody listens yet, and the next Hide destroys it unless it is kept again.
    _closed.Clear();
    _clicked.Clear();
    _keep = false;
    _parked = false;
    gameObject().SetActive(true);
    PopUp();
}

}  // namespace GameUI
