#pragma once

#include <vector>

#include "engine/audio/AudioDevice.h"

namespace Engine {

// Plays nothing but keeps time: a voice lasts its clip's length divided by its pitch, measured in the
// time Update is given, so game logic that waits for sounds behaves the same headless.
class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int voiceCount = DefaultVoiceCount);
    ~NullAudioDevice() override;

    std::string backendName() const override { return "null"; }

protected:
    bool StartVoice(int slot, const AudioClip& clip, const VoiceSettings& settings, bool paused) override;
    void StopVoice(int slot) override;
    void SetVoicePaused(int /*slot*/, bool /*paused*/) override {}  // Update does not run while paused
    void ApplyVoiceSettings(int slot, const VoiceSettings& settings) override;
    bool UpdateVoice(int slot, double deltaSeconds) override;
    double VoicePosition(int slot) const override;
    void ApplyMasterVolume(float /*volume*/) override {}

private:
    struct Track {
        double position = 0.0;  // seconds into the clip
        double length = 0.0;
        double frameLength = 0.0;  // one sample frame, in seconds
        double pitch = 1.0;
        bool loop = false;
    };
    std::vector<Track> _tracks;
};

}  // namespace Engine
