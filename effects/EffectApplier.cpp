/*
 * Sets the start colour on a particle player's emitters and returns the player, so a call can wrap
 * the expression that made it.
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
    // The cast gives null for a null player as well as for another kind, so neither is touched.
    if (auto* particles = dynamic_cast<ParticlePlayer*>(player)) {
        SetColor(particles, color);
    }
    return player;
}

}  // namespace Corvane::Core::Effects
