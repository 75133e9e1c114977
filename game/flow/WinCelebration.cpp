/*
 * Stages a win across the banner, the sound player, the dudes and the effect system, and can call
 * it off again. Beginning fetches the banner first, since its settings name the confetti effect,
 * then starts the jingle and sends the dudes off before bursting the confetti and showing the
 * word. The confetti player belongs to the effect system, so it is remembered together with its
 * play count and a destruction token, and is touched again only while both still match.
 */
#include "game/flow/WinCelebration.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "effects/EffectApplier.h"
#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/Transform.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/TaskFactory.h"
#include "game/flow/ISoundPlayer.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/ui/WinBanner.h"

namespace CoreMechanic {

WinCelebration::WinCelebration(Engine::Instantiator& instantiator, std::function<Engine::Transform*()> bannerParent,
                               Dudes::DudeManager& dudeManager, Dudes::TaskFactory& taskFactory,
                               ISoundPlayer& soundPlayer, Corvane::Core::Effects::EffectManager* effects)
    : _instantiator(instantiator),
      _bannerParent(std::move(bannerParent)),
      _dudeManager(dudeManager),
      _taskFactory(taskFactory),
      _soundPlayer(soundPlayer),
      _effects(effects) {}

// With a picture from x = -2 to 2 and an aside of 0.5, a dude at x = -1 goes to -2.5 and one at x
// = 1 to 2.5. One exactly at the centre goes right, because the comparison is strict.
glm::vec3 WinCelebration::AsidePoint(const glm::vec3& position, const glm::vec3& min, const glm::vec3& max,
                                     float aside) {
    const float centre = 0.5f * (min.x + max.x);
    const float x = position.x < centre ? min.x - aside : max.x + aside;
    return {x, position.y, std::clamp(position.z, min.z, max.z)};
}

GameUI::WinBanner& WinCelebration::GetBanner() {
    if (_banner == nullptr) {
        Engine::GameObject& object =
            _instantiator.Instantiate(GameUI::WinBanner::TemplateName, _bannerParent ? _bannerParent() : nullptr);
        _banner = object.GetComponent<GameUI::WinBanner>();
        if (_banner == nullptr) {
            throw std::runtime_error(std::string("template '") + GameUI::WinBanner::TemplateName + "' has no WinBanner");
        }
    }
    return *_banner;
}

void WinCelebration::Begin(const Paintings::Painting& painting, const Paintings::PaintingCanvasUI& view) {
    GameUI::WinBanner& banner = GetBanner();
    _soundPlayer.PlayWin();

    // Opposite corners of the view; the component-wise min and max below give ordered bounds
    // whichever way the picture faces, as AsidePoint's clamp requires min.z not above max.z.
    const glm::vec3 a = view.GetWorldPosition(glm::vec2(0.0f));
    const glm::vec3 b = view.GetWorldPosition(glm::vec2(1.0f));
    // Handed over by pointer: the closure stays small enough for a std::function to hold in place, and
    // Celebrate uses it only while it runs.
    const std::pair<glm::vec3, glm::vec3> bounds{glm::min(a, b), glm::max(a, b)};
    _dudeManager.Celebrate([this, &bounds](Dudes::Dude& dude, int priority) {
        const glm::vec3 aside =
            AsidePoint(dude.Transform().position(), bounds.first, bounds.second, dude.cheer.aside);
        return _taskFactory.GetCheerTask(dude, aside, priority);
    });

    const std::string& confetti = banner.settings().confettiEffect;
    if (_effects != nullptr && !confetti.empty()) {
        // Has to come before banner.Show() below, because Stop also hides the banner. It also
        // clears _confetti, so nothing stale remains if PlayEffect returns null.
        Stop();  // a burst of an earlier win still flying goes
        const glm::vec3 centre = view.GetWorldPosition(glm::vec2(0.5f));
        if (auto* player = _effects->PlayEffect(confetti, nullptr, centre, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
            Corvane::Core::Effects::EffectApplier::SetPalette(player, painting.ActivePalette());
            _confetti = player;
            // Identifies this particular play: if the same player is started again for something
            // else, the count differs and Confetti() no longer reports it.
            _confettiPlay = player->PlayCount();
            _confettiDestroyed = player->gameObject().GetCancellationTokenOnDestroy();
        }
    }
    banner.Show();
}

Corvane::Core::Effects::EffectPlayer* WinCelebration::Confetti() const {
    // The token is tested before anything is read through _confetti, since the pointer dangles
    // once the player's object is destroyed.
    if (_confetti == nullptr || _confettiDestroyed.IsCancellationRequested() ||
        _confetti->PlayCount() != _confettiPlay || !_confetti->IsPlaying()) {
        return nullptr;
    }
    return _confetti;
}

void WinCelebration::Stop() {
    // Tests the pointer rather than calling GetBanner, so stopping before the first win does not
    // create a banner.
    if (_banner != nullptr) {
        _banner->Hide();
    }
    if (Corvane::Core::Effects::EffectPlayer* confetti = Confetti()) {
        confetti->Stop();
    }
    _confetti = nullptr;
}

}  // namespace CoreMechanic
