/*
 * Gives the effect tests a small world in which effects come from template files written by the
 * test itself. A test writes its templates into a scratch folder, then builds a registry from a
 * list of properties, and from there plays copies through the manager. Scripted players stand in
 * for real effects, so that a test decides when a copy finishes and can count how often it was
 * stopped. The templates of the effects must be on disk before they are first requested, and
 * `MakeRegistry` must come before anything that uses `registry` or `manager`.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "effects/EffectManager.h"
#include "effects/EffectPlayer.h"
#include "effects/EffectTemplates.h"
#include "effects/Effects.h"
#include "engine/core/Random.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "support/TestWorld.h"

namespace EffectsTests {

// A player whose end the test decides: it plays from Play until Finish() (or Stop).
class ScriptedPlayer : public Corvane::Core::Effects::EffectPlayer {
public:
    // Subscribes in the constructor, so the count covers the player's whole life. It also means
    // that `EndEffect` has one listener before the registry adds its own.
    ScriptedPlayer() {
        EndEffect.Subscribe([this](EffectPlayer&) { ++ended; });
    }
    // Ends the playing state without raising `EndEffect`, so `ended` does not change here. It
    // grows when the player is stopped, for instance by the registry's sweep.
    void Finish() { SetIsPlaying(false); }
    int ended = 0;
};

// A scratch folder of templates, removed at the end.
class TemplateFolder {
public:
    TemplateFolder() {
        // The process id keeps test processes that run side by side apart, and the counter does
        // the same for fixtures within one process.
        static std::atomic<int> counter{0};
        _root = std::filesystem::temp_directory_path() /
                ("pd-effects-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(_root);
    }
    ~TemplateFolder() {
        // With an error code `remove_all` reports a failure instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other still uses it.
    TemplateFolder(const TemplateFolder&) = delete;
    TemplateFolder& operator=(const TemplateFolder&) = delete;

    const std::filesystem::path& root() const { return _root; }
    void Write(const std::string& templateName, const nlohmann::json& data) const {
        const auto file = _root / (templateName + ".json");
        // Names may contain slashes: "Prefabs/Effects/Pop" needs its two folders first, because
        // opening an `ofstream` does not create them.
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the library reads it.
        std::ofstream(file) << data.dump(2);
    }

private:
    std::filesystem::path _root;
};

// A registry in a test world over a scratch template folder, with the "ScriptedEffect" builder.
class EffectsWorld : public ::testing::Test {
protected:
    EffectsWorld() {
        Corvane::Core::Effects::RegisterEffectTemplates(library);
        library.Register("ScriptedEffect", [](Engine::GameObject& root, const nlohmann::json&,
                                              Engine::TemplateLibrary::Context&) { root.AddComponent<ScriptedPlayer>(); });
    }

    void SetUp() override { Engine::Random::InitState(7); }

    // Writes the registry's template with these properties and builds it at the origin.
    Corvane::Core::Effects::Effects& MakeRegistry(const nlohmann::json& properties) {
        // The manager's `Init` is not called here. Tests that want the static copies made up front
        // call it themselves.
        folder.Write("Effects", {{"builder", "Effects"}, {"effects", properties}});
        Engine::GameObject& root = Engine::Instantiate(library, "Effects", world.scene, container);
        registry = root.GetComponent<Corvane::Core::Effects::Effects>();
        manager = std::make_unique<Corvane::Core::Effects::EffectManager>(*registry);
        return *registry;
    }
    void WriteScripted(const std::string& effectName) const {
        folder.Write("Prefabs/Effects/" + effectName, {{"builder", "ScriptedEffect"}});
    }
    // Null can mean that nothing was played, or that the copy is not a `ScriptedPlayer`. The
    // all-zero rotation stands for no rotation.
    ScriptedPlayer* Play(const std::string& name, glm::vec3 position = glm::vec3(0.0f),
                         Engine::Transform* parent = nullptr) {
        return dynamic_cast<ScriptedPlayer*>(manager->PlayEffect(name, parent, position, glm::quat(0, 0, 0, 0)));
    }
    // Returned takes both conditions: a copy that is inactive but still under a foreign parent
    // would be destroyed along with that parent.
    bool IsReturned(const Corvane::Core::Effects::EffectPlayer& player) const {
        return !player.gameObject().activeSelf() && player.transform().parent() == &registry->transform();
    }

    // The order of these members matters. `library` is built from the folder's path, so `folder`
    // comes before it, and `manager` is last so that it is destroyed first, while the registry it
    // refers to still exists in the world.
    TestWorld world;
    TemplateFolder folder;
    Engine::TemplateLibrary library{folder.root()};
    Engine::Container container;
    // Owned by its object in the scene; null until `MakeRegistry` has run.
    Corvane::Core::Effects::Effects* registry = nullptr;
    std::unique_ptr<Corvane::Core::Effects::EffectManager> manager;
};

}  // namespace EffectsTests
