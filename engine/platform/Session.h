#pragma once

namespace Engine {

// A program run a frame at a time. The drivers own the loop: the window's (events, present, pacing), the
// headless one (fixed steps) and the browser's (its animation-frame callback) each call RunFrame.
class Session {
public:
    virtual ~Session() = default;

    // One frame of `deltaTime` seconds: input, the loop's phases, drawing (not presenting). False once the
    // session is over (a quit, its frame count reached, a failure): the driver presents this frame and stops.
    virtual bool RunFrame(double deltaTime) = 0;
};

}  // namespace Engine
