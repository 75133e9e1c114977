#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AudioClip;

// The sound back end: a fixed pool of voices that play clips. One device is live at a time (made and
// owned by the program); sources find it through Current(). Everything runs on the main thread.
//
// A voice plays one clip once or in a loop. Its "playing" state changes only in Update, once a frame,
// so every back end answers the same way within a frame. When every voice is busy, a new sound takes
// the oldest one-shot voice, else the oldest voice.
class AudioDevice {
public:
    using VoiceId = uint64_t;  // 0 is no voice; ids are never reused within a run
    static constexpr int DefaultVoiceCount = 32;

    struct VoiceSettings {
        float volume = 1.0f;  // 0..1, before the master volume
        float pitch = 1.0f;   // playback speed; kept above zero
        bool loop = false;
        bool oneShot = false;  // first to go when voices run out
        // Left -1 .. right +1 across the listener's front, at unchanged loudness; mono clips only (a stereo
        // clip plays as it is).
        float pan = 0.0f;
    };

    // With `allowReal`, OpenAL's default output, else (no output device) OpenAL Soft's null output when
    // it offers one, else the null back end with one warning. Without it, the null back end.
    static std::unique_ptr<AudioDevice> Create(bool allowReal);
    // The live device, or null.
    static AudioDevice* Current();

    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "OpenAL (<device name>)" or "null".
    virtual std::string backendName() const = 0;

    // Starts `clip` on a free (or stolen) voice; 0 if nothing can play (empty clip, back-end failure).
    VoiceId Play(const AudioClip& clip, const VoiceSettings& settings);
    void Stop(VoiceId voice);
    // True from Play until the Update that finds the voice done, or Stop; paused voices still play.
    bool IsPlaying(VoiceId voice) const;
    // Seconds into the clip (wrapped when looping); 0 when not playing.
    float VoiceTime(VoiceId voice) const;
    void SetVoiceSettings(VoiceId voice, const VoiceSettings& settings);

    // Once a frame, with unscaled time: advances the null back end, finds voices that have ended.
    void Update(double deltaSeconds);

    float masterVolume() const { return _masterVolume; }
    void SetMasterVolume(float volume);  // 0..1
    // Focus loss: paused voices hold where they are (and keep counting as playing) until resumed; sounds
    // started meanwhile wait too.
    void Pause(bool paused);
    bool paused() const { return _paused; }

    int voiceCount() const { return static_cast<int>(_voices.size()); }
    int activeVoiceCount() const;

protected:
    // Becomes the current device; throws std::logic_error when another one is live.
    explicit AudioDevice(int voiceCount);

    // Back-end hooks; `slot` is 0..voiceCount-1. StartVoice returns false when the sound cannot start
    // (it logs why). With `paused`, the voice is set up but waits for SetVoicePaused(slot, false).
    virtual bool StartVoice(int slot, const AudioClip& clip, const VoiceSettings& settings, bool paused) = 0;
    virtual void StopVoice(int slot) = 0;
    virtual void SetVoicePaused(int slot, bool paused) = 0;
    virtual void ApplyVoiceSettings(int slot, const VoiceSettings& settings) = 0;
    // Called once per Update for each voice while the device is not paused; false once the sound is over.
    virtual bool UpdateVoice(int slot, double deltaSeconds) = 0;
    virtual double VoicePosition(int slot) const = 0;
    virtual void ApplyMasterVolume(float volume) = 0;
    // The clip is going: no voice plays it any more; free whatever was made for it.
    virtual void ReleaseClipData(const AudioClip& /*clip*/) {}

private:
    friend class AudioClip;
    struct Voice {
        VoiceId id = 0;
        const AudioClip* clip = nullptr;
        bool oneShot = false;
    };
    int SlotOf(VoiceId voice) const;
    int ChooseSlot();
    void FreeSlot(int slot);
    void ReleaseClip(const AudioClip& clip);

    std::vector<Voice> _voices;
    std::vector<const AudioClip*> _clips;  // clips that have played here; told when the device goes
    float _masterVolume = 1.0f;
    bool _paused = false;
};

}  // namespace Engine
