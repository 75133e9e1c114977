/*
 * Plays one sound through an Engine::AudioSource and fades its volume over time. Play() starts the
 * source at m_startVolume. Fade() leaves its goal in m_endVolume and m_withStop, then goes through
 * EffectPlayer::Fade(); FadeRoutine() reads both members while it runs and, if asked to, ends in
 * Stop().
 */
#include "effects/AudioPlayer.h"

#include <glm/common.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace Corvane::Core::Effects {

void AudioPlayer::Awake() {
    if (m_audioSource == nullptr) {
        m_audioSource = gameObject().GetComponent<Engine::AudioSource>();
    }
}

bool AudioPlayer::IsPlaying() const {
    // Clips are decoded when loaded, so a source has nothing to wait for before it sounds.
    return m_audioSource != nullptr && m_audioSource->isPlaying();
}

bool AudioPlayer::IsLooping() const { return m_audioSource != nullptr && m_audioSource->loop(); }

void AudioPlayer::Play(Engine::Transform* parent, glm::vec3 position, glm::quat rotation) {
    EffectPlayer::Play(parent, position, rotation);
    if (m_audioSource == nullptr) {
        m_audioSource = gameObject().GetComponent<Engine::AudioSource>();
    }
    if (m_audioSource != nullptr) {
        // A fade leaves the source at its end volume, so without this a replay after a fade to
        // silence would be mute.
        m_audioSource->SetVolume(m_startVolume);
        m_audioSource->Play();
    }
}

void AudioPlayer::Stop() {
    StopFade();
    if (m_audioSource != nullptr) {
        m_audioSource->Stop();
    }
    EffectPlayer::Stop();
}

void AudioPlayer::Fade() { Fade(0.0f, true); }

void AudioPlayer::Fade(float toVolume, bool withStop) {
    // The old fade has to end first, because it reads the two members set below as it goes.
    StopFade();
    m_endVolume = toVolume;
    m_withStop = withStop;
    EffectPlayer::Fade();
}

// FadeRoutine() works on differences of this value, so m_fadeRealTime must keep its value for the
// length of a fade.
double AudioPlayer::Clock() const {
    return m_fadeRealTime ? Engine::Time::realtimeSinceStartup() : Engine::Time::time();
}

// Fading from 1 to 0 over 1.5 s gives volume 0.5 at 0.75 s. A fade time of 0 skips the loop and
// sets the end volume at once.
Engine::Task<> AudioPlayer::FadeRoutine(Engine::CancellationToken ct) {
    const float startVolume = m_audioSource != nullptr ? m_audioSource->volume() : m_startVolume;
    const double startTime = Clock();
    // The tolerance absorbs the rounding of summed frame times, as delays do.
    for (double elapsed = 0.0; elapsed < m_fadeTime - 1e-6; elapsed = Clock() - startTime) {
        if (m_audioSource != nullptr) {
            m_audioSource->SetVolume(glm::mix(startVolume, m_endVolume, static_cast<float>(elapsed / m_fadeTime)));
        }
        co_await Engine::NextFrame(ct);
    }
    // The last step in the loop falls short of the full time, so the exact end volume is set here.
    if (m_audioSource != nullptr) {
        m_audioSource->SetVolume(m_endVolume);
    }
    if (m_withStop) {
        Stop();
    }
}

}  // namespace Corvane::Core::Effects
