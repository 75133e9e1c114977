/*
 * Plays clips through OpenAL, with one source per voice slot and one cached buffer per clip. Open
 * builds the device, context and sources in that order and hands them over only when all of them
 * exist; a failure part way lets Impl's destructor undo what was made. StartVoice then fetches or
 * makes the clip's buffer, attaches it to the slot's source and plays it, and UpdateVoice asks
 * OpenAL whether that source is still going. OpenAL keeps one error until it is read, so the code
 * reads and drops an old one before the calls it wants to check.
 */
#include "engine/audio/OpenAlAudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

// The name OpenAL Soft gives the output of its null back end.
constexpr const char* kNullOutputName = "No Output";

// Asked with a null device because enumeration belongs to the library, not to an open device.
// Without the extension, only the shorter ALC_DEVICE_SPECIFIER query may be used.
bool HasAllDevicesList() {
    return alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
}

// A double-NUL-terminated list of names.
bool ListContains(const ALCchar* list, const char* name) {
    // Each name is skipped along with its terminator, so for "A", "B" and a closing empty string
    // the walk visits A, then B, and stops. A null list contains nothing.
    for (const ALCchar* p = list; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
        if (std::strcmp(p, name) == 0) {
            return true;
        }
    }
    return false;
}

bool NullOutputOffered() {
    if (HasAllDevicesList() &&
        ListContains(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER), kNullOutputName)) {
        return true;
    }
    return ListContains(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), kNullOutputName);
}

std::string AlErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text != nullptr ? text : "OpenAL error " + std::to_string(error);
}

}  // namespace

// Everything OpenAL that the device owns. `sources` is indexed by voice slot. `buffers` is keyed
// by the clip's address, so an entry must go when its clip does, or a new clip at the same address
// would play the old samples.
struct OpenAlAudioDevice::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string deviceName;
    std::vector<ALuint> sources;
    std::unordered_map<const AudioClip*, ALuint> buffers;

    // The order matters: a buffer cannot be deleted while a source holds it, sources and buffers
    // need the context current, and the context must go before its device is closed. Every step
    // copes with a half-built Impl, as left by a failed Open.
    ~Impl() {
        for (ALuint s : sources) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        if (!sources.empty()) {
            alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        }
        for (const auto& entry : buffers) {
            alDeleteBuffers(1, &entry.second);
        }
        if (context != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
    }

    // The clip's buffer, made on first use; 0 (logged) when OpenAL refuses it.
    ALuint BufferFor(const AudioClip& clip) {
        if (auto it = buffers.find(&clip); it != buffers.end()) {
            return it->second;
        }
        const size_t bytes = clip.data().size() * sizeof(int16_t);
        if (bytes > static_cast<size_t>(INT_MAX)) {
            Log::Error("audio: clip '" + clip.name() + "' is too long for an OpenAL buffer");
            return 0;
        }
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            Log::Error("audio: OpenAL cannot make a buffer for '" + clip.name() + "': " + AlErrorText(error));
            return 0;
        }
        // OpenAL copies the samples during this call, so the buffer does not depend on the clip's
        // memory afterwards.
        alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.data().data(),
                     static_cast<ALsizei>(bytes), clip.frequency());
        if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
            Log::Error("audio: OpenAL refuses the samples of '" + clip.name() + "': " + AlErrorText(error));
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        // Stored only after success, so a refused clip is tried again on its next play.
        buffers.emplace(&clip, buffer);
        return buffer;
    }
};

// Each early return with `failure` set destroys `impl`, which closes whatever was opened so far.
std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::Open(int voiceCount, std::string& failure) {
    if (AudioDevice::Current() != nullptr) {
        // Opening a second context would take the live device's context away from it.
        throw std::logic_error("an audio device is already live (" + AudioDevice::Current()->backendName() +
                               ")");
    }
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(nullptr);
    if (impl->device == nullptr && NullOutputOffered()) {
        impl->device = alcOpenDevice(kNullOutputName);
    }
    if (impl->device == nullptr) {
        failure = "OpenAL cannot open an output device";
        return nullptr;
    }
    const ALCchar* name =
        alcGetString(impl->device, HasAllDevicesList() ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    impl->deviceName = name != nullptr ? name : "unnamed";

    impl->context = alcCreateContext(impl->device, nullptr);
    if (impl->context == nullptr || alcMakeContextCurrent(impl->context) != ALC_TRUE) {
        failure = "OpenAL cannot start on '" + impl->deviceName + "'";
        return nullptr;
    }
    alGetError();
    for (int i = 0; i < voiceCount; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            break;  // the implementation's limit: fewer voices
        }
        // Relative to the listener, so a voice's position is a direction from the ear wherever the
        // listener is.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        impl->sources.push_back(source);
    }
    if (impl->sources.empty()) {
        failure = "OpenAL gives no sources on '" + impl->deviceName + "'";
        return nullptr;
    }
    // The base class is told how many sources were really made, which keeps every slot a valid
    // index into `sources`: if 64 are asked for and 40 are made, the slots are 0 to 39.
    const int voices = static_cast<int>(impl->sources.size());
    return std::unique_ptr<OpenAlAudioDevice>(new OpenAlAudioDevice(voices, std::move(impl)));
}

OpenAlAudioDevice::OpenAlAudioDevice(int voiceCount, std::unique_ptr<Impl> impl)
    : AudioDevice(voiceCount), _impl(std::move(impl)) {}

OpenAlAudioDevice::~OpenAlAudioDevice() = default;

std::string OpenAlAudioDevice::backendName() const {
    return "OpenAL (" + _impl->deviceName + ")";
}

// The extension is checked at run time as well as at compile time, since the header may know it
// when the library in use does not. The clock counts nanoseconds: 1500000000 gives 1.5.
double OpenAlAudioDevice::MixedSeconds() const {
#ifdef ALC_SOFT_device_clock
    if (alcIsExtensionPresent(_impl->device, "ALC_SOFT_device_clock") != ALC_TRUE) {
        return -1.0;
    }
    const auto getInteger64 =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(_impl->device, "alcGetInteger64vSOFT"));
    if (getInteger64 == nullptr) {
        return -1.0;
    }
    ALCint64SOFT nanoseconds = 0;
    getInteger64(_impl->device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) * 1e-9;
#else
    return -1.0;
#endif
}

bool OpenAlAudioDevice::StartVoice(int slot, const AudioClip& clip, const VoiceSettings& settings,
                                   bool paused) {
    const ALuint buffer = _impl->BufferFor(clip);
    if (buffer == 0) {
        return false;
    }
    const ALuint source = _impl->sources[static_cast<size_t>(slot)];
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // Set before playing, so the first samples already have the right volume, pitch and pan.
    ApplyVoiceSettings(slot, settings);
    if (!paused) {
        alSourcePlay(source);
    }
    // One check covers all the calls since the error was cleared. On failure the buffer is
    // detached again, so the unused slot does not keep it from being deleted.
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::Error("audio: OpenAL cannot play '" + clip.name() + "': " + AlErrorText(error));
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        return false;
    }
    return true;
}

void OpenAlAudioDevice::StopVoice(int slot) {
    const ALuint source = _impl->sources[static_cast<size_t>(slot)];
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // so the clip's buffer can be deleted
}

void OpenAlAudioDevice::SetVoicePaused(int slot, bool paused) {
    const ALuint source = _impl->sources[static_cast<size_t>(slot)];
    if (paused) {
        alSourcePause(source);
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A sound that ended just as the pause came stays ended: playing it again would restart it.
    if (state == AL_PAUSED || state == AL_INITIAL) {
        alSourcePlay(source);
    }
}

void OpenAlAudioDevice::ApplyVoiceSettings(int slot, const VoiceSettings& settings) {
    const ALuint source = _impl->sources[static_cast<size_t>(slot)];
    alSourcef(source, AL_GAIN, settings.volume);
    alSourcef(source, AL_PITCH, settings.pitch);
    alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    // A pan is a place on a unit circle in front of the listener, so the distance (and the loudness)
    // stays the same; OpenAL places mono sources only, a stereo one plays as it is.
    const float side = settings.pan;
    // Straight ahead is negative z. Pan 0 gives (0, 0, -1), pan 0.6 gives (0.6, 0, -0.8) and pan 1
    // gives (1, 0, 0), all at distance 1. The max keeps a pan slightly beyond 1 from taking the
    // root of a negative number.
    alSource3f(source, AL_POSITION, side, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - side * side)));
}

// OpenAL advances the sound by itself, so the frame time is not used. A paused source counts as
// alive, otherwise pausing would look like the end of the sound.
bool OpenAlAudioDevice::UpdateVoice(int slot, double /*deltaSeconds*/) {
    ALint state = AL_STOPPED;
    alGetSourcei(_impl->sources[static_cast<size_t>(slot)], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Measured in the clip's own time, so at pitch 2 it advances two seconds for each second heard.
double OpenAlAudioDevice::VoicePosition(int slot) const {
    ALfloat seconds = 0.0f;
    alGetSourcef(_impl->sources[static_cast<size_t>(slot)], AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlAudioDevice::ApplyMasterVolume(float volume) {
    alListenerf(AL_GAIN, volume);
}

// A clip that never got a buffer has no entry, and nothing happens. Voices playing the clip must
// be stopped first, because OpenAL refuses to delete a buffer that is attached to a source. The
// entry is erased even then, as the clip's address may be used again.
void OpenAlAudioDevice::ReleaseClipData(const AudioClip& clip) {
    auto it = _impl->buffers.find(&clip);
    if (it == _impl->buffers.end()) {
        return;
    }
    alGetError();
    alDeleteBuffers(1, &it->second);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::Error("audio: OpenAL cannot free the buffer of '" + clip.name() + "': " + AlErrorText(error));
    }
    _impl->buffers.erase(it);
}

}  // namespace Engine
