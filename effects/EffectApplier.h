#pragma once

#include <vector>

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
    // Emitter k starts its particles in palette[k % size] (each in one colour), so that a burst of several
    // emitters shows every colour of a palette. An empty palette changes nothing. Returns `player`.
    static EffectPlayer* SetPalette(EffectPlayer* player, const std::vector<Engine::Color>& palette);
};

}  // namespace Corvane::Core::Effects
