#pragma once

#include "effects/EffectPlayer.h"

namespace Engine {
class AudioSource;
}

namespace Corvane::Core::Effects {

// An effect that is one sound: the audio source on its object.
class AudioPlayer : public EffectPlayer {
public:
    // Template data. Without a source set, the one on the player's object is used.
    Engine::AudioSource* AudioSource() const { return m_audioSource; }
    void SetAudioSource(Engine::AudioSource* source) { m_audioSource = source; }
    float FadeTime() const { return m_fadeTime; }
    void SetFadeTime(float seconds) { m_fadeTime = seconds; }
    bool FadeRealTime() const { return m_fadeRealTime; }
    void SetFadeRealTime(bool realTime) { m_fadeRealTime = realTime; }

    bool IsPlaying() const override;
    bool IsLooping() const override;
    void Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) override;
    void Stop() override;
    // Fades to silence over m_fadeTime, then stops.
    void Fade() override;
    // Fades from the current volume to `toVolume`; stops at the end when `withStop`.
    void Fade(float toVolume, bool withStop);

protected:
    void Awake() override;
    Engine::Task<> FadeRoutine(Engine::CancellationToken ct) override;

private:
    double Clock() const;

    Engine::AudioSource* m_audioSource = nullptr;
    float m_fadeTime = 1.5f;      // seconds
    bool m_fadeRealTime = false;  // true: the fade counts real time, so a paused game still fades
    float m_startVolume = 1.0f;
    float m_endVolume = 0.0f;
    bool m_withStop = true;
};

}  // namespace Corvane::Core::Effects
