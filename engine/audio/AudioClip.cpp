/*
 * Turns sound files, or samples made in code, into clips of interleaved 16-bit samples. A whole
 * load reads the file into memory, decodes it by its extension and ends in FromSamples, so decoded
 * data meets the same checks as generated data. AudioClipLoader follows the same path but spreads
 * Ogg decoding over its Step calls, keeping the growing samples until the stream ends. A clip that
 * has been played remembers its device, and its destructor has that device let go of it.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioError.h"
#include "engine/audio/DecodedAudio.h"

namespace Engine {

namespace {

std::vector<uint8_t> ReadSoundFile(const std::string& path) {
    std::error_code ec;
    // Some platforms let fopen open a folder and fail only on the read, so folders are caught here
    // for a clearer message. With `ec` a failed check does not throw; it counts as "not a folder"
    // and fopen reports the trouble.
    if (std::filesystem::is_directory(path, ec)) {
        throw AudioError(SoundFileError(path, "is a folder, not a file"));
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Copied at once, since building the message may change errno.
        const int err = errno;
        throw AudioError(SoundFileError(path, err == ENOENT
                                                  ? std::string("not found")
                                                  : std::string("cannot be read: ") + std::strerror(err)));
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, and
    // must be asked before fclose ends the handle.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        throw AudioError(SoundFileError(path, "cannot be read (I/O error)"));
    }
    return bytes;
}

std::string ClipNameFor(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::unique_ptr<AudioClip> MakeClip(std::string name, DecodedAudio decoded) {
    return AudioClip::FromSamples(std::move(name), std::move(decoded.samples), decoded.channels,
                                  decoded.frequency);
}

}  // namespace

std::string SoundFileError(std::string_view path, std::string_view reason) {
    std::string message = "sound file '";
    message += path;
    message += "': ";
    message += reason;
    return message;
}

AudioClip::AudioClip(std::string name, std::vector<int16_t> data, int channels, int frequency)
    : _name(std::move(name)), _data(std::move(data)), _channels(channels), _frequency(frequency) {}

AudioClip::~AudioClip() {
    // Null when the clip was never played or the device went first; then there is nothing to
    // release.
    if (_device != nullptr) {
        _device->ReleaseClip(*this);
    }
}

std::unique_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples,
                                                  int channels, int frequency) {
    if (channels != 1 && channels != 2) {
        throw AudioError("audio clip '" + name + "': " + std::to_string(channels) +
                         " channels (only mono and stereo)");
    }
    if (frequency <= 0) {
        throw AudioError("audio clip '" + name + "': sample rate " + std::to_string(frequency) +
                         " is not positive");
    }
    // Relies on the channel check above, as zero channels would divide by zero. With one channel
    // the remainder is always 0, so only stereo can fail: 7 samples leave half a frame.
    if (samples.size() % static_cast<size_t>(channels) != 0) {
        throw AudioError("audio clip '" + name + "': " + std::to_string(samples.size()) +
                         " samples are not a whole number of stereo frames");
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AudioClip>(
        new AudioClip(std::move(name), std::move(samples), channels, frequency));
}

std::unique_ptr<AudioClip> AudioClip::LoadWav(const std::string& path) {
    return MakeClip(ClipNameFor(path), DecodeWav(path, ReadSoundFile(path)));
}

std::unique_ptr<AudioClip> AudioClip::LoadOgg(const std::string& path) {
    return MakeClip(ClipNameFor(path), DecodeOgg(path, ReadSoundFile(path)));
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".wav") {
        return LoadWav(path);
    }
    if (extension == ".ogg") {
        return LoadOgg(path);
    }
    throw AudioError(SoundFileError(path, "unknown kind of sound file (expected .wav or .ogg)"));
}

AudioClipLoader::AudioClipLoader(const std::string& path) : _path(path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".wav") {
        _clip = AudioClip::LoadWav(path);
        _done = true;
    } else if (extension == ".ogg") {
        _ogg = std::make_unique<OggStream>(path, ReadSoundFile(path));
        // Room for every sample at once, so that no Step has to regrow and copy the buffer: 1000
        // stereo frames reserve 2000 samples.
        _samples.reserve(static_cast<size_t>(_ogg->lengthFrames() * _ogg->channels()));
    } else {
        throw AudioError(SoundFileError(path, "unknown kind of sound file (expected .wav or .ogg)"));
    }
}

AudioClipLoader::~AudioClipLoader() = default;

bool AudioClipLoader::Step(int64_t frames) {
    if (_done) {
        return true;
    }
    // Decode appends to _samples and returns true while the stream has more, so the call that
    // reaches the end goes on to build the clip.
    if (_ogg->Decode(_samples, frames)) {
        return false;
    }
    _clip = AudioClip::FromSamples(ClipNameFor(_path), std::move(_samples), _ogg->channels(), _ogg->frequency());
    _ogg.reset();
    _done = true;
    return true;
}

// Moving out leaves _clip null, so a second call returns null.
std::unique_ptr<AudioClip> AudioClipLoader::TakeClip() { return _done ? std::move(_clip) : nullptr; }

}  // namespace Engine
