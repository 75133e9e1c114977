#include "effects/Effects.h"

#include <algorithm>

#include "effects/EffectPlayer.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"

namespace Corvane::Core::Effects {

namespace {
void Remove(std::vector<EffectPlayer*>& list, EffectPlayer* player) { std::erase(list, player); }
bool Contains(const std::vector<EffectPlayer*>& list, const EffectPlayer* player) {
    return std::find(list.begin(), list.end(), player) != list.end();
}
// Copies wake in play: their particle systems make room for their particles when the copy is made.
void ReserveParticles(Engine::GameObject& object) {
    for (const auto& component : object.components()) {
        if (auto* system = dynamic_cast<Engine::ParticleSystem*>(component.get())) {
            system->Reserve();
        }
    }
    for (Engine::Transform* child : object.transform().children()) {
        ReserveParticles(child->gameObject());
    }
}
}  // namespace

Effects::~Effects() { ForgetAll(); }

void Effects::OnDestroy() { ForgetAll(); }

// Runs from OnDestroy and again from the destructor, where a second run finds nothing left to
// unsubscribe. The copies themselves are not destroyed here.
void Effects::ForgetAll() {
    // Copies playing elsewhere may outlive the registry: they must not call back into it.
    for (const Subscription& s : m_subscriptions) {
        s.player->EndEffect.Unsubscribe(s.ended);
        s.player->DestroyEffect.Unsubscribe(s.destroyed);
    }
    m_subscriptions.clear();
    m_activeEffects.clear();
    for (Pool& pool : m_createdEffects) {
        pool.players.clear();
    }
}

const std::optional<std::string>& Effects::LoadTemplate(const EffectProperty& property) {
    for (const CachedTemplate& cached : m_templateCache) {
        if (cached.property == &property) {
            return cached.templateName;
        }
    }
    // Looked up once per property, found or not, so a missing one is warned about once.
    std::optional<std::string> name = m_effectsPath + property.EffectName();
    // Path and name are joined with nothing between them, so the path must bring its own
    // separator: "fx/" and "Spark" give "fx/Spark".
    if (m_templates == nullptr || !m_templates->Exists(*name)) {
        Engine::Log::Warning("Effect prefab not found: " + *name);
        name.reset();
    }
    m_templateCache.push_back({&property, std::move(name)});
    return m_templateCache.back().templateName;
}

EffectPlayer* Effects::CreateEffect(const std::optional<std::string>& templateName) {
    if (!templateName.has_value()) {
        return nullptr;
    }
    Engine::GameObject& copy = m_templates->Build(*templateName, gameObject().scene(), &transform());
    copy.SetActive(false);
    if (m_container != nullptr) {
        Engine::InjectTree(copy, *m_container);
    }
    ReserveParticles(copy);
    auto* player = copy.GetComponent<EffectPlayer>();
    if (player == nullptr) {
        gameObject().scene().Destroy(copy);
        throw Engine::TemplateError(m_templates->FileOf(*templateName).string() +
                                    ": the top object has no effect player");
    }
    const auto ended = player->EndEffect.Subscribe([this](EffectPlayer& p) { OnEffectEnded(p); });
    const auto destroyed = player->DestroyEffect.Subscribe([this](EffectPlayer& p) { OnEffectDestroyed(p); });
    m_subscriptions.push_back({player, ended, destroyed});
    return player;
}

void Effects::CreateStaticEffects() {
    // Every copy of every effect may be playing at once (each is capped): the lists of them have room for
    // that many from the start, so a busy moment in play allocates nothing for them.
    size_t copies = 0;
    for (const auto& property : m_effectsProperties) {
        copies += static_cast<size_t>(std::max({property->MaxCount(), property->StaticCount(), 1}));
    }
    m_activeEffects.reserve(copies);
    m_sweep.reserve(copies);
    m_subscriptions.reserve(copies);
    for (const auto& property : m_effectsProperties) {
        if (!property->IsStatic()) {
            continue;
        }
        const std::optional<std::string>& templateName = LoadTemplate(*property);
        if (!templateName.has_value()) {
            continue;
        }
        Pool pool{property.get(), {}};
        pool.players.reserve(static_cast<size_t>(std::max(property->MaxCount(), property->StaticCount())));
        for (int i = 0; i < property->StaticCount(); ++i) {
            pool.players.push_back(CreateEffect(templateName));
        }
        m_createdEffects.push_back(std::move(pool));
    }
}

// Lets a broken template throw here and not on its first play. It belongs after
// CreateStaticEffects, whose copies have already proved their templates. The trial is never
// subscribed to or pooled, and it is destroyed before the missing player is reported.
void Effects::CheckTemplates() {
    for (const auto& property : m_effectsProperties) {
        const std::string name = m_effectsPath + property->EffectName();
        const Pool* pool = FindCreatedEffectProperty(property->EffectName());
        if ((pool != nullptr && !pool->players.empty()) || m_templates == nullptr || !m_templates->Exists(name)) {
            continue;  // copied already, or missing: that is warned about on the first request
        }
        Engine::GameObject& trial = m_templates->Build(name, gameObject().scene(), &transform());
        const bool hasPlayer = trial.GetComponent<EffectPlayer>() != nullptr;
        gameObject().scene().Destroy(trial);
        if (!hasPlayer) {
            throw Engine::TemplateError(m_templates->FileOf(name).string() + ": the top object has no effect player");
        }
    }
}

Effects::Pool* Effects::FindCreatedEffectProperty(const std::string& name) {
    for (Pool& pool : m_createdEffects) {
        if (pool.property->EffectName() == name) {
            return &pool;
        }
    }
    return nullptr;
}

EffectPlayer* Effects::GetEffectFromPool(const std::string& targetName, std::vector<EffectPlayer*>*& effects) {
    effects = nullptr;
    if (Pool* pool = FindCreatedEffectProperty(targetName)) {
        std::vector<EffectPlayer*>& list = pool->players;
        EffectPlayer* player = nullptr;
        for (EffectPlayer* candidate : list) {
            if (!candidate->IsPlaying()) {
                player = candidate;
                break;
            }
        }
        if (player == nullptr && !list.empty() && static_cast<int>(list.size()) >= pool->property->MaxCount()) {
            player = list.front();  // the least recently started
        }
        if (player == nullptr) {
            player = CreateEffect(LoadTemplate(*pool->property));
            if (player == nullptr) {
                return nullptr;
            }
            list.push_back(player);
        } else if (player->IsPlaying()) {
            player->Stop();  // recycled: it comes back to us first
        } else if (Contains(m_activeEffects, player)) {
            // Finished but not swept yet, perhaps still under the parent it played under: take it back
            // (without stopping it) so that a play without a parent places it under us, not there.
            OnEffectEnded(*player);
        }
        effects = &list;
        return player;
    }

    const auto property = std::find_if(m_effectsProperties.begin(), m_effectsProperties.end(),
                                       [&](const auto& p) { return p->EffectName() == targetName; });
    if (property == m_effectsProperties.end()) {
        Engine::Log::Warning("No effect is named \"" + targetName + "\"");
        return nullptr;
    }
    EffectPlayer* player = CreateEffect(LoadTemplate(**property));
    if (player == nullptr) {
        return nullptr;
    }
    m_createdEffects.push_back({property->get(), {player}});
    m_createdEffects.back().players.reserve(static_cast<size_t>(std::max((*property)->MaxCount(), 1)));
    effects = &m_createdEffects.back().players;
    return player;
}

// Moving the copy to the back keeps the least recently started one at the front, where recycling
// takes it.
void Effects::AddToPlay(std::vector<EffectPlayer*>& effects, EffectPlayer& effectPlayer) {
    m_activeEffects.push_back(&effectPlayer);
    Remove(effects, &effectPlayer);
    effects.push_back(&effectPlayer);
}

void Effects::StopActiveEffects() {
    // Each stop takes its copy out of the active list: walk a snapshot.
    const std::vector<EffectPlayer*> active = m_activeEffects;
    for (EffectPlayer* player : active) {
        // Only pointers are compared, so a copy that an earlier stop ended or destroyed is skipped
        // without being touched.
        if (Contains(m_activeEffects, player)) {
            player->Stop();
        }
    }
}

// Returns a snapshot that does not follow later plays; it is empty for an effect without a pool.
std::vector<EffectPlayer*> Effects::CopiesOf(const std::string& effectName) const {
    for (const Pool& pool : m_createdEffects) {
        if (pool.property->EffectName() == effectName) {
            return pool.players;
        }
    }
    return {};
}

void Effects::Update() { WaitEndOfEffects(); }

void Effects::WaitEndOfEffects() {
    if (m_activeEffects.empty()) {
        return;
    }
    // Each stop takes its copy out of the active list: walk a snapshot.
    m_sweep.assign(m_activeEffects.begin(), m_activeEffects.end());
    for (EffectPlayer* player : m_sweep) {
        if (Contains(m_activeEffects, player) && !player->IsPlaying()) {
            // The copy has already finished; Stop is called for its EndEffect, which brings it
            // back through OnEffectEnded.
            player->Stop();
        }
    }
    m_sweep.clear();
}

void Effects::OnEffectEnded(EffectPlayer& player) {
    Engine::GameObject& copy = player.gameObject();
    copy.SetActive(false);
    // A copy going with the parent it played under stays with it (it is forgotten when it goes).
    if (!copy.IsDestroyed()) {
        copy.transform().SetParent(&transform(), false);
    }
    // The copy leaves only the active list. It keeps its place in the pool, where the next request
    // can find it.
    Remove(m_activeEffects, &player);
}

void Effects::OnEffectDestroyed(EffectPlayer& player) {
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it) {
        if (it->player == &player) {
            // Unsubscribed at once because the player's OnDestroy goes on to call Stop, whose
            // EndEffect must not bring the dying copy back under the registry.
            player.EndEffect.Unsubscribe(it->ended);
            player.DestroyEffect.Unsubscribe(it->destroyed);
            m_subscriptions.erase(it);
            break;
        }
    }
    Remove(m_activeEffects, &player);
    for (Pool& pool : m_createdEffects) {
        Remove(pool.players, &player);
    }
}

}  // namespace Corvane::Core::Effects
