#include "game/dudes/animators/DudeFootsteps.h"

#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "effects/EffectManager.h"
#include "effects/ParticlePlayer.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace CoreMechanic::Dudes::Animators {

namespace {
constexpr float DegToRad = 0.017453292f;
// Summed frame times round: 18 frames of 1/60 s are 0.3 s.
constexpr double TimeTolerance = 1e-6;

// The colour the dude is drawn in: the renderer's own colour once the dude was coloured, else its material's.
Engine::Color RendererColor(const Engine::MeshRenderer& renderer) {
    if (renderer.hasColor() || renderer.material() == nullptr) {
        return renderer.color();
    }
    return renderer.material()->color();
}
}  // namespace

void DudeFootsteps::Construct(Corvane::Core::Effects::EffectManager& effectManager) {
    _effectManager = &effectManager;
}

void DudeFootsteps::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &DudeFootsteps::Construct);
}

void DudeFootsteps::BeginAnimate(Engine::CancellationToken ct) {
    _nextStep = Engine::Time::time() + stepTime;
    _foot = Engine::Random::Range(0, 2);
    SetIsPlaying(true);
    FootstepRun(std::move(ct)).Forget();
}

void DudeFootsteps::EndAnimate() { SetIsPlaying(false); }

Engine::Task<> DudeFootsteps::FootstepRun(Engine::CancellationToken ct) {
    // The run touches this component after every wait: it also stops when the object goes.
    auto lifetime = Engine::CancellationTokenSource::CreateLinkedTokenSource(
        ct, gameObject().GetCancellationTokenOnDestroy());
    while (IsPlaying()) {
        bool cancelled = false;
        try {
            // Checked once per frame, from the next one on: after a long frame the footprints that fell
            // behind follow one per frame rather than all at once.
            do {
                co_await Engine::NextFrame(lifetime.Token());
            } while (Engine::Time::time() < _nextStep - TimeTolerance);
        } catch (const Engine::OperationCanceledException&) {
            cancelled = true;
        }
        if (cancelled || !Step()) {
            co_return;
        }
    }
}

bool DudeFootsteps::Step() {
    if (_effectManager == nullptr || feats.size() < 2) {
        SetIsPlaying(false);
        return false;
    }
    Engine::Transform& foot = *feats[static_cast<size_t>(_foot)];
    // The default quaternion, all zero: the footprint's turn comes from its particles' start rotation.
    auto* player = dynamic_cast<Corvane::Core::Effects::ParticlePlayer*>(
        _effectManager->PlayEffect(effect, nullptr, foot.position(), glm::quat(0.0f, 0.0f, 0.0f, 0.0f)));
    if (player == nullptr) {
        SetIsPlaying(false);
        return false;
    }
    player->transform().SetPosition(foot.position());
    if (!player->Particles().empty()) {
        Engine::ParticleSystem& particles = *player->Particles().front();
        if (dudeRenderer != nullptr) {
            particles.main.startColor = RendererColor(*dudeRenderer);
        }
        if (root != nullptr) {
            particles.main.startRotation = root->eulerAngles().y * DegToRad;
        }
    }
    _foot = (_foot + 1) % 2;
    _nextStep += stepTime;
    return true;
}

}  // namespace CoreMechanic::Dudes::Animators
