#include "game/flow/EnvironmentController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/storage/PlayerPrefs.h"
#include "foundation/EnvironmentConfig.h"

namespace CoreMechanic {

EnvironmentController::EnvironmentController(const Configs::EnvironmentConfig& config, Engine::Camera& camera,
                                             Engine::PlayerPrefs& prefs, Engine::CancellationToken token)
    : _camera(camera),
      _config(config),
      _prefs(prefs),
      _colors(config.Colors()),
      _lifetime(Engine::CancellationTokenSource::CreateLinkedTokenSource(token)) {
    if (_colors.empty()) {
        throw std::invalid_argument("EnvironmentController: the environment config has no colours");
    }
    if (const float stored = _prefs.GetFloat(ProgressKey, 0.0f); !(stored >= 0.0f && stored <= 1.0f)) {
        _prefs.KeepAside(ProgressKey, ProgressBackupKey);
        Engine::Log::Warning("EnvironmentController: stored \"" + std::string(ProgressKey) + "\" " +
                             std::to_string(stored) +
                             " is not a share of a blend; it starts afresh at 0 and the "
                             "stored value is kept under \"" +
                             std::string(ProgressBackupKey) + "\"");
    }
    // The stored index only ever grows; bring it back into the palette (which may have changed).
    const auto index = Wrap(LastColorIndex());
    SetLastColorIndex(static_cast<int>(index));
    _currentColor = _colors[index];
    BeginGradient(_lifetime.Token()).Forget();
}

EnvironmentController::~EnvironmentController() {
    _lifetime.Cancel();
}

Engine::Task<> EnvironmentController::BeginGradient(Engine::CancellationToken token) {
    Engine::Color next = GetNextColor();
    double start = Engine::Time::time();
    double end = start + _config.StepTime() * (1.0 - Progress());
    while (!token.IsCancellationRequested()) {
        // A blend of no length (a zero step time, or a run that ended just as a blend finished) is done at
        // once: held at 0 it would stop the cycle for good. The tolerance absorbs the rounding of summed
        // frame times, as the engine's delays do.
        const double now = Engine::Time::time();
        const float progress = now >= end - 1e-6
                                   ? 1.0f
                                   : static_cast<float>(std::clamp((now - start) / (end - start), 0.0, 1.0));
        _camera.SetBackgroundColor(Engine::Color::Lerp(_currentColor, next, progress));

        co_await Engine::NextFrame(Engine::PlayerLoopTiming::LastUpdate, token);

        SetProgress(progress);
        if (progress >= 1.0f) {
            _currentColor = next;
            start = Engine::Time::time();
            end = start + _config.StepTime();
            SetLastColorIndex(LastColorIndex() + 1);
            next = GetNextColor();
        }
    }
}

Engine::Color EnvironmentController::GetNextColor() const {
    return _colors[Wrap(static_cast<long long>(LastColorIndex()) + 1)];
}

float EnvironmentController::Progress() const {
    const float stored = _prefs.GetFloat(ProgressKey, 0.0f);
    return std::isfinite(stored) ? std::clamp(stored, 0.0f, 1.0f) : 0.0f;
}

void EnvironmentController::SetProgress(float value) {
    _prefs.SetFloat(ProgressKey, value);
}

int EnvironmentController::LastColorIndex() const {
    return _prefs.GetInt(ColorIndexKey, 0);
}

void EnvironmentController::SetLastColorIndex(int value) {
    _prefs.SetInt(ColorIndexKey, value);
}

std::size_t EnvironmentController::Wrap(long long index) const {
    // A damaged store may hold a negative index; it still names a colour.
    const auto count = static_cast<long long>(_colors.size());
    return static_cast<std::size_t>(((index % count) + count) % count);
}

}  // namespace CoreMechanic
