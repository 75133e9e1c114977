#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace Engine {

NullAudioDevice::NullAudioDevice(int voiceCount)
    : AudioDevice(voiceCount), _tracks(static_cast<size_t>(voiceCount)) {}

NullAudioDevice::~NullAudioDevice() = default;

bool NullAudioDevice::StartVoice(int slot, const AudioClip& clip, const VoiceSettings& settings,
                                 bool /*paused*/) {
    Track& t = _tracks[static_cast<size_t>(slot)];
    t.position = 0.0;
    t.length = clip.lengthExact();
    t.frameLength = 1.0 / clip.frequency();
    t.pitch = settings.pitch;
    t.loop = settings.loop;
    return true;
}

void NullAudioDevice::StopVoice(int slot) {
    _tracks[static_cast<size_t>(slot)] = Track{};
}

void NullAudioDevice::ApplyVoiceSettings(int slot, const VoiceSettings& settings) {
    Track& t = _tracks[static_cast<size_t>(slot)];
    t.pitch = settings.pitch;
    t.loop = settings.loop;
}

bool NullAudioDevice::UpdateVoice(int slot, double deltaSeconds) {
    Track& t = _tracks[static_cast<size_t>(slot)];
    t.position += deltaSeconds * t.pitch;
    if (t.loop) {
        t.position = std::fmod(t.position, t.length);
        return true;
    }
    // Within half a sample frame of the end counts as the end, so sums of frame times that round just
    // under the length do not keep a sound alive for an extra frame.
    return t.position < t.length - 0.5 * t.frameLength;
}

double NullAudioDevice::VoicePosition(int slot) const {
    const Track& t = _tracks[static_cast<size_t>(slot)];
    return std::min(t.position, t.length);
}

}  // namespace Engine
