#pragma once

#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/scene/Component.h"

namespace Engine {

class AudioClip;

// Plays clips on the live AudioDevice: one main clip (Play, Stop) and any number of overlapping
// one-shots. Volume and pitch apply to everything the source plays, at once; disabling or destroying
// the source stops it all. The clips must outlive the source's use of them.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClip* clip() const { return _clip; }
    // A new clip stops the old one.
    void SetClip(const AudioClip* clip);
    float volume() const { return _volume; }
    void SetVolume(float volume);  // 0..1
    float pitch() const { return _pitch; }
    void SetPitch(float pitch);  // playback speed; above zero
    bool loop() const { return _loop; }
    void SetLoop(bool loop);
    // Plays the clip each time the source goes live: when a built object is activated (after Awake), and
    // again on every re-enable.
    bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    // Plays the clip from its start, replacing what Play started before; one-shots go on.
    void Play();
    // Plays `clip` once over whatever this source is playing, at volume() × volumeScale (at most 1), at
    // `pan` (-1 left .. +1 right, a mono clip only).
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f, float pan = 0.0f);
    // Stops the clip and every one-shot.
    void Stop();
    // The clip or any one-shot is still sounding (as of the device's last Update).
    bool isPlaying() const;
    // Seconds into the clip; 0 when it is not playing.
    float time() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct OneShot {
        AudioDevice::VoiceId voice;
        float volumeScale;
        float pan;
    };
    // The live device, or null after logging why nothing can play.
    AudioDevice* DeviceToPlay(const char* what) const;
    AudioDevice::VoiceSettings Settings(float volumeScale, bool oneShot, float pan = 0.0f) const;
    void ApplySettings();

    const AudioClip* _clip = nullptr;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    bool _playOnAwake = false;
    AudioDevice::VoiceId _voice = 0;
    std::vector<OneShot> _oneShots;  // finished ones are dropped at the next PlayOneShot
};

}  // namespace Engine
