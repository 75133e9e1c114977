#pragma once

#include <cstdint>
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

// "sound file 'path': reason", the form every load error takes.
std::string SoundFileError(std::string_view path, std::string_view reason);

}  // namespace Engine
