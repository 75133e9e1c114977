/*
 * Advances the static frame clocks and puts them back to their starting values.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

void Time::BeginFrame(double realDeltaSeconds) {
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    s_realtime += realDeltaSeconds;
    ++s_frameCount;
    // Without a capture rate, a 0.5 s frame adds 0.5 to s_realtime but only 0.1 here, and 0.05 to
    // s_time at timeScale 0.5.
    double unscaled = s_captureFramerate > 0 ? 1.0 / s_captureFramerate : std::min(realDeltaSeconds, maximumDeltaTime);
    s_unscaledDeltaTime = unscaled;
    s_unscaledTime += unscaled;
    s_deltaTime = unscaled * static_cast<double>(s_timeScale);
    s_time += s_deltaTime;
}

void Time::Reset() {
    s_time = 0.0;
    s_deltaTime = 0.0;
    s_unscaledTime = 0.0;
    s_unscaledDeltaTime = 0.0;
    s_realtime = 0.0;
    s_frameCount = 0;
    s_timeScale = 1.0f;
    s_captureFramerate = 0;
    s_targetFrameRate = -1;
}

}  // namespace Engine
