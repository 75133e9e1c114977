/*
 * Recolours effects by overwriting the start colour of the emitters a particle player lists.
 * Players of a general type are narrowed with dynamic_cast first, which yields null for a null
 * player as well as for another kind.
 */
#include "effects/EffectApplier.h"

#include "effects/ParticlePlayer.h"
#include "engine/particles/ParticleSystem.h"

namespace Corvane::Core::Effects {

ParticlePlayer* EffectApplier::SetColor(ParticlePlayer* player, Engine::Color color) {
    if (player != nullptr) {
        for (Engine::ParticleSystem* system : player->Particles()) {
            system->main.startColor = color;
        }
    }
    return player;
}

EffectPlayer* EffectApplier::SetColor(EffectPlayer* player, Engine::Color color) {
    if (auto* particles = dynamic_cast<ParticlePlayer*>(player)) {
        SetColor(particles, color);
    }
    return player;
}

EffectPlayer* EffectApplier::SetPalette(EffectPlayer* player, const std::vector<Engine::Color>& palette) {
    auto* particles = dynamic_cast<ParticlePlayer*>(player);
    if (particles == nullptr || palette.empty()) {
        return player;
    }
    const std::vector<Engine::ParticleSystem*>& systems = particles->Particles();
    for (size_t k = 0; k < systems.size(); ++k) {
        // The index wraps: with three colours and five emitters, k runs 0 to 4 and picks colours
        // 0, 1, 2, 0, 1.
        systems[k]->main.startColor = palette[k % palette.size()];
    }
    return player;
}

}  // namespace Corvane::Core::Effects
