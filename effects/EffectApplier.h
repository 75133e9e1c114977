#pragma once

#include "engine/math/Color.h"

namespace Corvane::Core::Effects {

class EffectPlayer;
class ParticlePlayer;

class EffectApplier {
public:
    // Every listed emitter starts its particles in `color` (any range it had is replaced). Returns `player`.
    static ParticlePlayer* SetColor(ParticlePlayer* player, Engine::Color color);
    // Recolours a particle player; any other kind (and none) comes back unchanged.
    static EffectPlayer* SetColor(EffectPlayer* player, Engine::Color color);
};

}  // namespace Corvane::Core::Effects
