#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace Engine {

// OpenAL output (OpenAL Soft natively, emscripten's OpenAL in the browser). Each clip gets one buffer,
// made on its first play and deleted when the clip goes; each voice is one OpenAL source, made up
// front. Sources are listener-relative, one unit away: a voice's pan only turns it left or right.
class OpenAlAudioDevice final : public AudioDevice {
public:
    // Opens the default output, else OpenAL Soft's "No Output" device when it is on offer (OpenAL Soft
    // picks one back end per process, from ALSOFT_DRIVERS or its config file, so that is only when the
    // null back end was chosen). Null with `failure` set when neither opens.
    static std::unique_ptr<OpenAlAudioDevice> Open(int voiceCount, std::string& failure);
    ~OpenAlAudioDevice() override;

    std::string backendName() const override;
    // Seconds of sound the device has mixed since it opened, by its own sample clock; negative where
    // the OpenAL implementation does not tell (no ALC_SOFT_device_clock). Unlike the wall clock, it
    // does not run ahead of the mixer when the machine is busy.
    double MixedSeconds() const;

protected:
    bool StartVoice(int slot, const AudioClip& clip, const VoiceSettings& settings, bool paused) override;
    void StopVoice(int slot) override;
    void SetVoicePaused(int slot, bool paused) override;
    void ApplyVoiceSettings(int slot, const VoiceSettings& settings) override;
    bool UpdateVoice(int slot, double deltaSeconds) override;
    double VoicePosition(int slot) const override;
    void ApplyMasterVolume(float volume) override;
    void ReleaseClipData(const AudioClip& clip) override;

private:
    struct Impl;
    OpenAlAudioDevice(int voiceCount, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
