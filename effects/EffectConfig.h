#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Cancellation.h"

namespace Engine {
class Container;
class GameObject;
class Transform;
}  // namespace Engine

namespace Corvane::Core::Effects {

class EffectManager;
class EffectPlayer;

// A reference to an effect, kept as a field of a component: the effect's name, an anchor, and the copy it
// started last. Plays at the anchor's position or under the anchor; replaying stops the previous copy.
class EffectConfig {
public:
    EffectConfig() = default;
    EffectConfig(std::string name, Engine::Transform* parent);

    // Injected with the owning component.
    void Construct(EffectManager& effectManager) { m_effectManager = &effectManager; }
    // The injected manager, or the fallback container's on first use (then kept).
    EffectManager& GetEffectManager();

    // Null (and nothing else happens) when the name is empty.
    EffectPlayer* PlayEffectInPos();
    EffectPlayer* PlayEffectInParent();
    void StopEffect();
    // Fades the remembered copy and forgets it: the fade runs on by itself.
    void FadeEffect();
    bool IsPlaying() const;

    // Template data.
    const std::string& EffectName() const { return m_effectName; }
    void SetEffectName(std::string name) { m_effectName = std::move(name); }
    Engine::Transform* Parent() const { return m_parent; }
    void SetParent(Engine::Transform* parent) { m_parent = parent; }
    // The copy this reference started last; null once it was stopped, faded, forgotten or destroyed, and
    // once the registry has played it again for someone else (it is no longer this reference's to stop).
    EffectPlayer* CurrentEffectPlayer() const;

    // The project-wide lookup for references whose owner was never injected.
    static void SetFallbackContainer(Engine::Container* container) { s_fallbackContainer = container; }
    static Engine::Container* FallbackContainer() { return s_fallbackContainer; }

private:
    void Remember(EffectPlayer* player);

    EffectManager* m_effectManager = nullptr;
    std::string m_effectName;
    Engine::Transform* m_parent = nullptr;
    EffectPlayer* m_currentEffectPlayer = nullptr;
    Engine::CancellationToken m_currentDestroyed;  // the remembered copy's: cancelled once it is gone
    unsigned m_currentPlay = 0;                    // the remembered copy's PlayCount when this reference played it

    static inline Engine::Container* s_fallbackContainer = nullptr;
};

// Reads `{"effect": "DudeDeath", "anchor": "Model/Body"}`: the anchor is a child path below `root` ("" or
// absent: the root itself), so call it once the tree under `root` is built. An absent, null or empty
// "effect" is a reference to no effect. `source` is the template file and `field` the reference's field
// (e.g. "deathEffect"), for messages: bad data throws Engine::TemplateError "<file>: deathEffect.anchor: ...".
EffectConfig ReadEffectConfig(const nlohmann::json& data, Engine::GameObject& root, const std::filesystem::path& source,
                              const std::string& field = "");

}  // namespace Corvane::Core::Effects
