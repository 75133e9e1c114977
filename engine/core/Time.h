#pragma once

#include <cstdint>

namespace Engine {

// Frame time, read anywhere on the main thread. The frame loop advances it at the start of each frame.
class Time {
public:
    // Scaled seconds since start-up, at the start of this frame.
    static double time() { return s_time; }
    // Scaled length of this frame: real frame time capped at maximumDeltaTime, times timeScale;
    // 1 / captureFramerate instead when that is set.
    static float deltaTime() { return static_cast<float>(s_deltaTime); }
    static double deltaTimeExact() { return s_deltaTime; }
    static double unscaledTime() { return s_unscaledTime; }
    static float unscaledDeltaTime() { return static_cast<float>(s_unscaledDeltaTime); }
    // Real seconds since start-up, as the platform driver reports them.
    static double realtimeSinceStartup() { return s_realtime; }
    static int64_t frameCount() { return s_frameCount; }

    static float timeScale() { return s_timeScale; }
    static void SetTimeScale(float scale) { s_timeScale = scale < 0.0f ? 0.0f : scale; }
    static int captureFramerate() { return s_captureFramerate; }
    static void SetCaptureFramerate(int fps) { s_captureFramerate = fps < 0 ? 0 : fps; }
    // 0 means "as fast as the platform goes"; drivers read it for pacing.
    static int targetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }
    static constexpr double maximumDeltaTime = 0.1;

    // Advances the clocks by one frame of `realDeltaSeconds` real time.
    static void BeginFrame(double realDeltaSeconds);
    // Back to the state of a fresh start (each frame loop does this when made).
    static void Reset();

private:
    static inline double s_time = 0.0;
    static inline double s_deltaTime = 0.0;
    static inline double s_unscaledTime = 0.0;
    static inline double s_unscaledDeltaTime = 0.0;
    static inline double s_realtime = 0.0;
    static inline int64_t s_frameCount = 0;
    static inline float s_timeScale = 1.0f;
    static inline int s_captureFramerate = 0;
    static inline int s_targetFrameRate = -1;
};

}  // namespace Engine
