/*
 * Keeps the pool of voices that every back end shares, leaving the actual sound to virtual hooks.
 * Play picks a slot, starts the back end on it and hands out an id; later calls turn that id back
 * into a slot and do nothing when the voice has gone. A slot whose id is 0 is free, and FreeSlot
 * is the way back to that state, whether a voice is stopped, stolen, finished or loses its clip.
 * Clips and device point at each other, so whichever goes first clears the link.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/OpenAlAudioDevice.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

AudioDevice* g_current = nullptr;
AudioDevice::VoiceId g_nextVoiceId = 1;  // shared by all devices, so a stale id never names a new voice

// OpenAL refuses a pitch of zero or less.
constexpr float kMinimumPitch = 0.01f;

// Brings settings into the range the back ends get: volume 1.5 becomes 1, pitch 0 becomes 0.01 and
// pan -3 becomes -1. A pan that is infinite or not a number plays in the centre.
AudioDevice::VoiceSettings Sanitized(AudioDevice::VoiceSettings s) {
    s.volume = std::clamp(s.volume, 0.0f, 1.0f);
    s.pitch = std::max(s.pitch, kMinimumPitch);
    s.pan = std::isfinite(s.pan) ? std::clamp(s.pan, -1.0f, 1.0f) : 0.0f;
    return s;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Create(bool allowReal) {
    if (!allowReal) {
        return std::make_unique<NullAudioDevice>();
    }
    std::string failure;
    if (auto device = OpenAlAudioDevice::Open(DefaultVoiceCount, failure)) {
        Log::Info("audio: playing through " + device->backendName());
        return device;
    }
    Log::Warning("audio: no sound output (" + failure + "); continuing without sound");
    return std::make_unique<NullAudioDevice>();
}

AudioDevice* AudioDevice::Current() {
    return g_current;
}

AudioDevice::AudioDevice(int voiceCount) {
    // Both checks come before g_current is set, so a constructor that throws leaves the live
    // device in place.
    if (g_current != nullptr) {
        throw std::logic_error("an audio device is already live (" + g_current->backendName() + ")");
    }
    if (voiceCount < 1) {
        throw std::invalid_argument("an audio device needs at least one voice");
    }
    _voices.resize(static_cast<size_t>(voiceCount));
    g_current = this;
}

AudioDevice::~AudioDevice() {
    // The back end has already freed its data; clips outliving the device must not call back.
    for (const AudioClip* clip : _clips) {
        // With this null, the clip's destructor skips ReleaseClip.
        clip->_device = nullptr;
    }
    if (g_current == this) {
        g_current = nullptr;
    }
}

int AudioDevice::SlotOf(VoiceId voice) const {
    // Free slots also hold id 0, so without this test "no voice" would match the first free one.
    if (voice == 0) {
        return -1;
    }
    for (size_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].id == voice) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns a slot that is ready to use, stopping a voice if none is free. With a loop as id 5 and
// one-shots as 7 and 9 in a full pool, 7 is stopped: the oldest one-shot goes before the older
// loop. The constructor's minimum of one voice means there is always one to take.
int AudioDevice::ChooseSlot() {
    int oldestOneShot = -1;
    int oldest = -1;
    for (size_t i = 0; i < _voices.size(); ++i) {
        const Voice& v = _voices[i];
        if (v.id == 0) {
            return static_cast<int>(i);
        }
        // Ids grow with time, so the smallest is the oldest.
        if (v.oneShot && (oldestOneShot < 0 || v.id < _voices[static_cast<size_t>(oldestOneShot)].id)) {
            oldestOneShot = static_cast<int>(i);
        }
        if (oldest < 0 || v.id < _voices[static_cast<size_t>(oldest)].id) {
            oldest = static_cast<int>(i);
        }
    }
    const int stolen = oldestOneShot >= 0 ? oldestOneShot : oldest;
    Log::Debug("audio: all " + std::to_string(_voices.size()) + " voices busy; stopping '" +
               _voices[static_cast<size_t>(stolen)].clip->name() + "' for a new sound");
    FreeSlot(stolen);
    return stolen;
}

void AudioDevice::FreeSlot(int slot) {
    StopVoice(slot);
    // Resetting the record makes the old id unknown, so handles still held elsewhere stop
    // matching.
    _voices[static_cast<size_t>(slot)] = Voice{};
}

AudioDevice::VoiceId AudioDevice::Play(const AudioClip& clip, const VoiceSettings& settings) {
    if (clip.samples() == 0) {
        return 0;
    }
    // Only one device is live and a device going clears its clips, so this is null or this device.
    if (clip._device == nullptr) {
        clip._device = this;
        // Registered before the start is tried, so that even after a failed start the clip's
        // destructor still reaches ReleaseClipData.
        _clips.push_back(&clip);
    }
    const int slot = ChooseSlot();
    // On failure the record stays empty and the slot free, though a voice stolen for it is already
    // gone. A paused device sets the voice up waiting, and Pause(false) starts it with the rest.
    if (!StartVoice(slot, clip, Sanitized(settings), _paused)) {
        return 0;
    }
    Voice& v = _voices[static_cast<size_t>(slot)];
    v.id = g_nextVoiceId++;
    v.clip = &clip;
    v.oneShot = settings.oneShot;
    return v.id;
}

void AudioDevice::Stop(VoiceId voice) {
    if (const int slot = SlotOf(voice); slot >= 0) {
        FreeSlot(slot);
    }
}

bool AudioDevice::IsPlaying(VoiceId voice) const {
    return SlotOf(voice) >= 0;
}

float AudioDevice::VoiceTime(VoiceId voice) const {
    const int slot = SlotOf(voice);
    return slot < 0 ? 0.0f : static_cast<float>(VoicePosition(slot));
}

void AudioDevice::SetVoiceSettings(VoiceId voice, const VoiceSettings& settings) {
    if (const int slot = SlotOf(voice); slot >= 0) {
        _voices[static_cast<size_t>(slot)].oneShot = settings.oneShot;
        ApplyVoiceSettings(slot, Sanitized(settings));
    }
}

void AudioDevice::Update(double deltaSeconds) {
    // No voice is advanced or found finished while paused, so ids stay valid until the device
    // resumes.
    if (_paused) {
        return;
    }
    for (size_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].id != 0 && !UpdateVoice(static_cast<int>(i), deltaSeconds)) {
            FreeSlot(static_cast<int>(i));
        }
    }
}

void AudioDevice::SetMasterVolume(float volume) {
    _masterVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplyMasterVolume(_masterVolume);
}

void AudioDevice::Pause(bool paused) {
    // A repeated call must not reach the hooks again; they see real changes only.
    if (paused == _paused) {
        return;
    }
    _paused = paused;
    for (size_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].id != 0) {
            SetVoicePaused(static_cast<int>(i), paused);
        }
    }
}

int AudioDevice::activeVoiceCount() const {
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.id != 0; }));
}

// Voices are stopped before the data is freed, as ReleaseClipData is promised that none still
// plays the clip. Free slots hold a null clip and cannot match.
void AudioDevice::ReleaseClip(const AudioClip& clip) {
    for (size_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].clip == &clip) {
            FreeSlot(static_cast<int>(i));
        }
    }
    ReleaseClipData(clip);
    std::erase(_clips, &clip);
    clip._device = nullptr;
}

}  // namespace Engine
