#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectProperty.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Engine {
class Container;
class TemplateLibrary;
}  // namespace Engine

namespace Corvane::Core::Effects {

class EffectPlayer;

// The registry of effects: loads each effect's template on first need, keeps a pool of copies per effect
// (idle ones inactive under this object), caps the copies and recycles the least recently started one at
// the cap, and takes every copy back when it ends. Its object sits at the scene origin, unrotated and
// unscaled: positions played without a parent are relative to it.
class Effects : public Engine::Component {
public:
    Effects() = default;
    ~Effects() override;

    // Template data.
    const std::string& EffectsPath() const { return m_effectsPath; }
    void SetEffectsPath(std::string path) { m_effectsPath = std::move(path); }
    // Properties may be added at any time; one that has been asked for must stay (the pools are keyed by it).
    std::vector<std::unique_ptr<EffectProperty>>& EffectsProperties() { return m_effectsProperties; }
    const std::vector<std::unique_ptr<EffectProperty>>& EffectsProperties() const { return m_effectsProperties; }
    // Where the effect templates come from (set by the registry's builder).
    void SetTemplates(Engine::TemplateLibrary& library) { m_templates = &library; }

    // Copies every static effect's StaticCount copies.
    void CreateStaticEffects();
    // Builds one throw-away copy of every other effect whose template exists, so that broken template data
    // stops the start-up rather than the first play. Throws Engine::TemplateError naming file and field.
    void CheckTemplates();
    // An idle copy of the effect, a new one, or (at the cap) the least recently started one, stopped first.
    // `effects` is set to that effect's list of copies. Null (with a warning) for a name that no property
    // carries or whose template is missing.
    EffectPlayer* GetEffectFromPool(const std::string& targetName, std::vector<EffectPlayer*>*& effects);
    // Marks the copy as started: active, and last (most recently started) in its list.
    void AddToPlay(std::vector<EffectPlayer*>& effects, EffectPlayer& effectPlayer);
    // Stops every copy that is playing.
    void StopActiveEffects();

    // Copies started and not yet returned, in start order.
    const std::vector<EffectPlayer*>& ActiveEffects() const { return m_activeEffects; }
    // Every live copy of the effect, least recently started first (empty before its first request).
    std::vector<EffectPlayer*> CopiesOf(const std::string& effectName) const;

    // Copies are injected from the container the registry was injected from.
    void Inject(Engine::Container& container) override { m_container = &container; }

protected:
    // Returns the copies that have finished, every frame.
    void Update() override;
    void OnDestroy() override;

private:
    struct Pool {
        const EffectProperty* property;
        std::vector<EffectPlayer*> players;
    };
    struct CachedTemplate {
        const EffectProperty* property;
        std::optional<std::string> templateName;  // none: the template was missing
    };
    struct Subscription {
        EffectPlayer* player;
        Engine::Event<EffectPlayer&>::Id ended;
        Engine::Event<EffectPlayer&>::Id destroyed;
    };

    const std::optional<std::string>& LoadTemplate(const EffectProperty& property);
    EffectPlayer* CreateEffect(const std::optional<std::string>& templateName);
    Pool* FindCreatedEffectProperty(const std::string& name);
    void WaitEndOfEffects();
    void OnEffectEnded(EffectPlayer& player);
    void OnEffectDestroyed(EffectPlayer& player);
    void ForgetAll();

    std::string m_effectsPath = "Prefabs/Effects/";
    std::vector<std::unique_ptr<EffectProperty>> m_effectsProperties;
    std::deque<Pool> m_createdEffects;  // in the order the entries were added; a deque keeps lists in place
    std::vector<CachedTemplate> m_templateCache;
    std::vector<EffectPlayer*> m_activeEffects;
    std::vector<Subscription> m_subscriptions;
    std::vector<EffectPlayer*> m_sweep;  // reused by the sweep, so a frame allocates nothing
    Engine::TemplateLibrary* m_templates = nullptr;
    Engine::Container* m_container = nullptr;
};

}  // namespace Corvane::Core::Effects
