#pragma once

#include <filesystem>
#include <memory>

#include "engine/platform/SceneManager.h"

namespace Engine {
class PlayerLoop;
class RenderPipeline;
namespace Publisher {
class IPublisherSdk;
}
}  // namespace Engine

// The first scene: the loading screen (assets/templates/UI/Loading.json), whose GameLoader loads the game
// scene in the background and hands over to it.
std::unique_ptr<Engine::LoadableScene> MakeLoadingScene(Engine::PlayerLoop& loop, Engine::SceneManager& scenes,
                                                        const Engine::Publisher::IPublisherSdk& sdk,
                                                        const std::filesystem::path& assets,
                                                        Engine::RenderPipeline* pipeline);
