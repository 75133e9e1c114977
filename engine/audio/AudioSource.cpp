/*
 * Plays sound for a game object through the current audio device. It holds one main voice, for the
 * clip set on it, and a list of one-shot voices that may overlap. The device is looked up on each
 * call, and only voice ids are kept, so a voice that has ended or been stolen is simply ignored by
 * the device. Setting changes are pushed to all of these voices at once, and Stop, which the
 * disable and destroy hooks also call, ends them all.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace Engine {

AudioSource::~AudioSource() {
    // Normally OnDisable has stopped everything; this covers a source freed without its hooks.
    Stop();
}

void AudioSource::SetClip(const AudioClip* clip) {
    if (clip == _clip) {
        return;
    }
    // Only the main voice plays the old clip; one-shots bring their own and carry on. Setting the
    // same clip again returns above, so it does not cut the sound off.
    if (AudioDevice* device = AudioDevice::Current()) {
        device->Stop(_voice);
    }
    _voice = 0;
    _clip = clip;
}

void AudioSource::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    ApplySettings();
}

void AudioSource::SetPitch(float pitch) {
    _pitch = pitch;
    ApplySettings();
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    ApplySettings();
}

AudioDevice::VoiceSettings AudioSource::Settings(float volumeScale, bool oneShot, float pan) const {
    AudioDevice::VoiceSettings s;
    // The product may pass 1, as with 0.5 * 3 = 1.5; the device clamps it when the settings are
    // applied.
    s.volume = _volume * volumeScale;
    s.pitch = _pitch;
    s.loop = oneShot ? false : _loop;
    s.oneShot = oneShot;
    s.pan = pan;
    return s;
}

void AudioSource::ApplySettings() {
    AudioDevice* device = AudioDevice::Current();
    if (device == nullptr) {
        return;
    }
    device->SetVoiceSettings(_voice, Settings(1.0f, false));
    for (const OneShot& shot : _oneShots) {
        device->SetVoiceSettings(shot.voice, Settings(shot.volumeScale, true, shot.pan));
    }
}

AudioDevice* AudioSource::DeviceToPlay(const char* what) const {
    if (!isActiveAndEnabled()) {
        Log::Warning(std::string("audio: ") + what + " on a disabled or inactive audio source ('" +
                     gameObject().name() + "') is ignored");
        return nullptr;
    }
    AudioDevice* device = AudioDevice::Current();
    if (device == nullptr) {
        Log::Error(std::string("audio: ") + what + " on '" + gameObject().name() + "' with no audio device");
    }
    return device;
}

void AudioSource::Play() {
    AudioDevice* device = DeviceToPlay("Play");
    if (device == nullptr) {
        return;
    }
    // Play restarts rather than layers: the old voice goes first, which also frees its slot for
    // the new one. One-shots are left alone.
    device->Stop(_voice);
    _voice = 0;
    if (_clip == nullptr) {
        Log::Warning("audio: Play on '" + gameObject().name() + "', whose audio source has no clip");
        return;
    }
    _voice = device->Play(*_clip, Settings(1.0f, false));
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale, float pan) {
    AudioDevice* device = DeviceToPlay("PlayOneShot");
    if (device == nullptr) {
        return;
    }
    // Finished shots are dropped here, so the list does not grow with every sound ever played.
    std::erase_if(_oneShots, [device](const OneShot& shot) { return !device->IsPlaying(shot.voice); });
    // Large scales are kept as given, so that the source volume still multiplies the full value
    // later.
    volumeScale = std::max(volumeScale, 0.0f);
    if (const auto voice = device->Play(clip, Settings(volumeScale, true, pan)); voice != 0) {
        _oneShots.push_back({voice, volumeScale, pan});
    }
}

void AudioSource::Stop() {
    if (AudioDevice* device = AudioDevice::Current()) {
        device->Stop(_voice);
        for (const OneShot& shot : _oneShots) {
            device->Stop(shot.voice);
        }
    }
    // Ids are forgotten even without a device, which makes a repeated Stop harmless.
    _voice = 0;
    _oneShots.clear();
}

bool AudioSource::isPlaying() const {
    const AudioDevice* device = AudioDevice::Current();
    if (device == nullptr) {
        return false;
    }
    return device->IsPlaying(_voice) ||
           std::any_of(_oneShots.begin(), _oneShots.end(),
                       [device](const OneShot& s) { return device->IsPlaying(s.voice); });
}

float AudioSource::time() const {
    const AudioDevice* device = AudioDevice::Current();
    return device != nullptr ? device->VoiceTime(_voice) : 0.0f;
}

void AudioSource::OnEnable() {
    // Checking the clip here avoids the warning Play logs for a source without one.
    if (_playOnAwake && _clip != nullptr) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace Engine
