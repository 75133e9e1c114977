#pragma once

#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {
class Transform;
}

namespace Corvane::Core::Effects {

class EffectPlayer;
class Effects;

// What the game calls to play an effect by name at a place.
class EffectManager {
public:
    explicit EffectManager(Effects& effects) : m_effects(effects) {}

    // Run once, right after construction: makes the static effects' copies.
    void Init();
    // Plays a copy of `name` under `parent` (or where it is, under the registry, when none) at the local
    // `position` and `rotation`. Null for an effect whose template is missing.
    EffectPlayer* PlayEffect(const std::string& name, Engine::Transform* parent, glm::vec3 position,
                             glm::quat rotation);
    void StopAllActiveEffects();

    Effects& GetEffects() const { return m_effects; }

private:
    Effects& m_effects;
};

}  // namespace Corvane::Core::Effects
