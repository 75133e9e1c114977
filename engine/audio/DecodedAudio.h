#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a decoder hands to AudioClip: interleaved 16-bit samples.
struct DecodedAudio {
    std::vector<int16_t> samples;
    int channels = 0;
    int frequency = 0;
};

// Both throw AudioError naming `path` (used for messages only; the bytes are already read).
DecodedAudio DecodeWav(std::string_view path, const std::vector<uint8_t>& bytes);
DecodedAudio DecodeOgg(std::string_view path, const std::vector<uint8_t>& bytes);

// An Ogg Vorbis stream decoded a slice at a time (it keeps the file's bytes while it lives), so a long
// clip can be made over several frames.
class OggStream {
public:
    // Throws AudioError naming `path` when the bytes are no mono or stereo Ogg Vorbis stream.
    OggStream(std::string_view path, std::vector<uint8_t> bytes);
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    int channels() const { return _channels; }
    int frequency() const { return _frequency; }
    // Sample frames in the whole stream, as its last page tells (0 when it does not).
    int64_t lengthFrames() const { return _length; }
    // Appends up to `frames` more sample frames (interleaved) to `out`. False once the stream has ended.
    bool Decode(std::vector<int16_t>& out, int64_t frames);

private:
    struct Vorbis;
    std::vector<uint8_t> _bytes;
    std::unique_ptr<Vorbis> _vorbis;
    int _channels = 0;
    int _frequency = 0;
    int64_t _length = 0;
};

// "sound file 'path': reason", the form every load error takes.
std::string SoundFileError(std::string_view path, std::string_view reason);

}  // namespace Engine
