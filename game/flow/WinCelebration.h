#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Cancellation.h"

#include "game/flow/IWinCelebration.h"

namespace Corvane::Core::Effects {
class EffectManager;
class EffectPlayer;
}  // namespace Corvane::Core::Effects

namespace Engine {
class Instantiator;
class Transform;
}  // namespace Engine

namespace GameUI {
class WinBanner;
}

namespace CoreMechanic {

namespace Dudes {
class DudeManager;
class TaskFactory;
}  // namespace Dudes

class ISoundPlayer;

// The win, played out: every live dude cheers and then runs to the nearer side of the picture, just past
// its edge (DudeManager::Celebrate with the dudes' cheer task); the banner's confetti bursts over the
// picture's centre in the painting's palette; the banner shows a word; the jingle plays. The banner is made
// from its template under `bannerParent()` at the first win and kept.
class WinCelebration final : public IWinCelebration {
public:
    WinCelebration(Engine::Instantiator& instantiator, std::function<Engine::Transform*()> bannerParent,
                   Dudes::DudeManager& dudeManager, Dudes::TaskFactory& taskFactory, ISoundPlayer& soundPlayer,
                   Corvane::Core::Effects::EffectManager* effects);
    WinCelebration(const WinCelebration&) = delete;
    WinCelebration& operator=(const WinCelebration&) = delete;

    void Begin(const Paintings::Painting& painting, const Paintings::PaintingCanvasUI& view) override;
    void Stop() override;

    // Where a dude standing at `position` goes: `aside` beyond the nearer side edge of the picture that
    // spans `min`..`max` on the ground, at its own depth kept within the picture's.
    static glm::vec3 AsidePoint(const glm::vec3& position, const glm::vec3& min, const glm::vec3& max, float aside);

    // The banner, once the first win has made it.
    GameUI::WinBanner* Banner() const { return _banner; }
    // The confetti of the last win while it is still that win's.
    Corvane::Core::Effects::EffectPlayer* Confetti() const;

private:
    GameUI::WinBanner& GetBanner();

    Engine::Instantiator& _instantiator;
    std::function<Engine::Transform*()> _bannerParent;
    Dudes::DudeManager& _dudeManager;
    Dudes::TaskFactory& _taskFactory;
    ISoundPlayer& _soundPlayer;
    Corvane::Core::Effects::EffectManager* _effects;
    GameUI::WinBanner* _banner = nullptr;
    Corvane::Core::Effects::EffectPlayer* _confetti = nullptr;
    unsigned _confettiPlay = 0;                  // its PlayCount when this celebration started it
    Engine::CancellationToken _confettiDestroyed;  // cancelled once its copy is gone
};

}  // namespace CoreMechanic
