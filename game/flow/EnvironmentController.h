#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"

namespace Configs {
class EnvironmentConfig;
}

namespace Engine {
class Camera;
class PlayerPrefs;
}  // namespace Engine

namespace CoreMechanic {

// Slowly cycles the main camera's background through the configured colours, one blend of StepTime
// seconds (scaled time) from each colour to the next, for as long as the game scene runs.
//
// The position in the cycle is kept in the player store, so a restarted game goes on with the same
// colours: "EnvironmentGradientColor" (int) is the index of the colour the running blend starts from,
// "EnvironmentGradientProgress" (float, 0..1) how far that blend has got; a stored progress outside 0..1
// is damage: it is kept under "EnvironmentGradientProgress.corrupt" with a warning and starts afresh at 0.
// After a restart in the middle of a blend, the blend starts again from its start colour but takes only the
// share of StepTime that was left. The progress is written every frame (the store commits it with the frame's
// other writes).
//
// The blend runs from construction until `token` is cancelled or this object goes, and steps in the
// late part of every frame's update phase. Main thread only.
class EnvironmentController {
public:
    static constexpr std::string_view ProgressKey = "EnvironmentGradientProgress";
    static constexpr std::string_view ColorIndexKey = "EnvironmentGradientColor";
    static constexpr std::string_view ProgressBackupKey = "EnvironmentGradientProgress.corrupt";

    // Throws std::invalid_argument when the config has no colours. `camera` and `prefs` must outlive
    // this object.
    EnvironmentController(const Configs::EnvironmentConfig& config, Engine::Camera& camera,
                          Engine::PlayerPrefs& prefs, Engine::CancellationToken token);
    ~EnvironmentController();
    EnvironmentController(const EnvironmentController&) = delete;
    EnvironmentController& operator=(const EnvironmentController&) = delete;

private:
    Engine::Task<> BeginGradient(Engine::CancellationToken token);
    Engine::Color GetNextColor() const;
    // The stored entries; a stored progress outside 0..1 (set aside at construction) reads as the nearest
    // bound.
    float Progress() const;
    void SetProgress(float value);
    int LastColorIndex() const;
    void SetLastColorIndex(int value);
    // `index` modulo the number of colours, never negative.
    std::size_t Wrap(long long index) const;

    Engine::Camera& _camera;
    const Configs::EnvironmentConfig& _config;
    Engine::PlayerPrefs& _prefs;
    std::vector<Engine::Color> _colors;
    Engine::Color _currentColor;
    // Cancelled with the scene token or by the destructor, so the blend never outlives this object.
    Engine::CancellationTokenSource _lifetime;
};

}  // namespace CoreMechanic
