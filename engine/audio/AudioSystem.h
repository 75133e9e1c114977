#pragma once

#include "engine/core/PlayerLoop.h"

namespace Engine {

class AudioDevice;

// Steps the audio device once a frame, late in the frame (after components and tasks have started
// their sounds), with unscaled time: a paused game (time scale 0) still finishes its sounds.
class AudioSystem {
public:
    static constexpr int Order = 500;  // in LateUpdate, after the late tasks (100)

    AudioSystem(PlayerLoop& loop, AudioDevice& device);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

private:
    PlayerLoop& _loop;
    PlayerLoop::SystemId _system;
};

}  // namespace Engine
