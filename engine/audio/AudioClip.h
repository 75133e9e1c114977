#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AudioDevice;
class OggStream;

// Decoded sound: interleaved 16-bit PCM, mono or stereo. Clips belong to whoever loaded them (a
// unique_ptr) and must outlive the sources playing them. A device makes its own copy for playback (an
// OpenAL buffer) on first use and frees it when the clip goes; a clip freed while it plays stops first.
class AudioClip {
public:
    // By extension: .wav or .ogg (any case).
    static std::unique_ptr<AudioClip> Load(const std::string& path);
    // 8- or 16-bit integer PCM, mono or stereo (plain or extensible format header).
    static std::unique_ptr<AudioClip> LoadWav(const std::string& path);
    // Ogg Vorbis, mono or stereo.
    static std::unique_ptr<AudioClip> LoadOgg(const std::string& path);
    // Sound made in code: `samples` interleaved, a whole number of frames of `channels` (1 or 2).
    static std::unique_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples,
                                                  int channels, int frequency);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The file name without its folder and extension, or the name given to FromSamples.
    const std::string& name() const { return _name; }
    int channels() const { return _channels; }
    int frequency() const { return _frequency; }  // sample frames per second
    // Sample frames (one sample per channel each).
    int64_t samples() const { return static_cast<int64_t>(_data.size()) / _channels; }
    double lengthExact() const { return static_cast<double>(samples()) / _frequency; }
    float length() const { return static_cast<float>(lengthExact()); }  // seconds
    const std::vector<int16_t>& data() const { return _data; }          // interleaved

private:
    friend class AudioDevice;
    AudioClip(std::string name, std::vector<int16_t> data, int channels, int frequency);

    std::string _name;
    std::vector<int16_t> _data;
    int _channels;
    int _frequency;
    // The device holding playback data for this clip; it clears this when it goes first.
    mutable AudioDevice* _device = nullptr;
};

// Loads a clip a slice at a time, so that a long one (the music) is decoded over several frames instead
// of holding one up: an Ogg Vorbis file decodes `frames` sample frames per Step; a WAV file, which needs
// no decoding, is whole after the first Step.
class AudioClipLoader {
public:
    // Reads `path` (.wav or .ogg, any case) and opens its stream; throws AudioError as AudioClip::Load.
    explicit AudioClipLoader(const std::string& path);
    ~AudioClipLoader();
    AudioClipLoader(const AudioClipLoader&) = delete;
    AudioClipLoader& operator=(const AudioClipLoader&) = delete;

    // Decodes up to `frames` more; true once the clip is whole (TakeClip hands it over).
    bool Step(int64_t frames);
    // The whole clip, once Step has said so (null before, and after it was taken).
    std::unique_ptr<AudioClip> TakeClip();

private:
    std::string _path;
    std::unique_ptr<OggStream> _ogg;
    std::vector<int16_t> _samples;
    std::unique_ptr<AudioClip> _clip;
    bool _done = false;
};

}  // namespace Engine
