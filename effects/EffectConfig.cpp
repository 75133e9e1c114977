/*
 * Plays an effect by name through the manager and remembers the copy it got, so that the copy can
 * later be stopped, faded or queried. Remember stores the pointer, its destroy token and its play
 * count together; CurrentEffectPlayer checks the token and the count before stop, fade or a query
 * may use the pointer. ReadEffectConfig builds such a reference from JSON.
 */
#include "effects/EffectConfig.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "foundation/TemplateReader.h"

namespace Corvane::Core::Effects {

EffectConfig::EffectConfig(std::string name, Engine::Transform* parent)
    : m_effectName(std::move(name)), m_parent(parent) {}

EffectManager& EffectConfig::GetEffectManager() {
    // Looked up only when an effect is really played: an empty name returns earlier, so a
    // reference to no effect needs neither an injected manager nor a container.
    if (m_effectManager == nullptr) {
        if (s_fallbackContainer == nullptr) {
            throw std::logic_error("effect \"" + m_effectName +
                                   "\": its reference was not injected and there is no fallback container");
        }
        m_effectManager = &s_fallbackContainer->Resolve<EffectManager>();
    }
    return *m_effectManager;
}

EffectPlayer* EffectConfig::CurrentEffectPlayer() const {
    // The token is tested before PlayCount is read, since a destroyed player must not be asked. If
    // the count was 3 when remembered and is 4 now, the result is null.
    if (m_currentEffectPlayer == nullptr || m_currentDestroyed.IsCancellationRequested()) {
        return nullptr;
    }
    // A copy that ended went back to the pool; once replayed it belongs to whoever asked for it, and
    // stopping it from here would cut their effect short.
    return m_currentEffectPlayer->PlayCount() == m_currentPlay ? m_currentEffectPlayer : nullptr;
}

void EffectConfig::Remember(EffectPlayer* player) {
    m_currentEffectPlayer = player;
    m_currentDestroyed = player != nullptr ? player->DestroyedToken() : Engine::CancellationToken();
    m_currentPlay = player != nullptr ? player->PlayCount() : 0;
}

EffectPlayer* EffectConfig::PlayEffectInPos() {
    if (m_effectName.empty()) {
        return nullptr;
    }
    // Must come before Remember, which overwrites the only handle this reference has on the
    // previous copy.
    StopEffect();
    // Not re-parented: the position is taken under the registry's object, which sits at the origin.
    const glm::vec3 position = m_parent != nullptr ? m_parent->position() : glm::vec3(0.0f);
    Remember(GetEffectManager().PlayEffect(m_effectName, nullptr, position, glm::quat(0.0f, 0.0f, 0.0f, 0.0f)));
    return m_currentEffectPlayer;
}

EffectPlayer* EffectConfig::PlayEffectInParent() {
    if (m_effectName.empty()) {
        return nullptr;
    }
    StopEffect();
    Remember(GetEffectManager().PlayEffect(m_effectName, m_parent, glm::vec3(0.0f), glm::quat(0.0f, 0.0f, 0.0f, 0.0f)));
    return m_currentEffectPlayer;
}

void EffectConfig::StopEffect() {
    if (EffectPlayer* player = CurrentEffectPlayer()) {
        // Forgotten before the call, so code reached from Stop that asks this reference already
        // finds no copy.
        Remember(nullptr);
        player->Stop();
    }
    // Also drops a pointer that CurrentEffectPlayer rejected as destroyed or replayed.
    Remember(nullptr);
}

void EffectConfig::FadeEffect() {
    if (EffectPlayer* player = CurrentEffectPlayer()) {
        Remember(nullptr);
        player->Fade();
    }
    Remember(nullptr);
}

bool EffectConfig::IsPlaying() const {
    const EffectPlayer* player = CurrentEffectPlayer();
    return player != nullptr && player->IsPlaying();
}

EffectConfig ReadEffectConfig(const nlohmann::json& data, Engine::GameObject& root, const std::filesystem::path& source,
                              const std::string& field) {
    const std::string prefix = field.empty() ? "" : field + ".";
    if (!data.is_object()) {
        throw Engine::TemplateError(source.string() + ": " + (field.empty() ? "effect reference" : field) +
                                    ": not an object {\"effect\", \"anchor\"}");
    }
    const Tools::TemplateReader read(data, source, prefix);
    const std::string name = data.contains("effect") && !data["effect"].is_null() ? read.Text("effect") : "";
    const std::string anchor = data.contains("anchor") ? read.Text("anchor") : "";
    Engine::Transform* parent = &root.transform();
    size_t start = 0;
    // Goes down one child per path part. For "Model/Body" the first round takes characters 0 to 4
    // and sets start to 6, the second takes "Body" and sets start to 11, which ends the loop. An
    // empty anchor skips the loop and keeps the root; an empty part, as in "A//B", fails like an
    // unknown name.
    while (start < anchor.size()) {
        size_t end = anchor.find('/', start);
        if (end == std::string::npos) {
            end = anchor.size();
        }
        const std::string_view part(anchor.data() + start, end - start);
        Engine::Transform* child = part.empty() ? nullptr : parent->Find(part);
        if (child == nullptr) {
            read.Fail("anchor", "no object \"" + anchor + "\" below \"" + root.name() + "\"");
        }
        parent = child;
        start = end + 1;
    }
    return EffectConfig(name, parent);
}

}  // namespace Corvane::Core::Effects
