// Ogg Vorbis through stb_vorbis (its implementation is compiled once, in StbVorbis.cpp).
#include <climits>
#include <cstdint>
#include <memory>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/audio/AudioError.h"
#include "engine/audio/DecodedAudio.h"

namespace Engine {

namespace {

// The default branch keeps the number, so codes without a text of their own can still be told
// apart in a log.
std::string VorbisErrorText(int error) {
    switch (error) {
        case VORBIS_missing_capture_pattern:
            return "not an Ogg file (no OggS page)";
        case VORBIS_unexpected_eof:
            return "truncated Ogg Vorbis file";
        case VORBIS_outofmem:
            return "out of memory while decoding";
        case VORBIS_feature_not_supported:
            return "uses a Vorbis feature the decoder lacks (floor 0)";
        case VORBIS_too_many_channels:
            return "too many channels";
        case VORBIS_ogg_skeleton_not_supported:
            return "Ogg Skeleton streams are not supported";
        case VORBIS_invalid_setup:
        case VORBIS_invalid_stream:
        case VORBIS_invalid_first_page:
        case VORBIS_bad_packet_type:
        case VORBIS_invalid_stream_structure_version:
        case VORBIS_continued_packet_flag_invalid:
        case VORBIS_incorrect_stream_serial_number:
            return "not a valid Ogg Vorbis stream";
        default:
            return "cannot decode Ogg Vorbis (stb_vorbis error " + std::to_string(error) + ")";
    }
}

// Lets unique_ptr close the decoder on every way out of DecodeOgg, including the throw on the
// channel count and a failed allocation while the samples grow.
struct VorbisCloser {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

}  // namespace

DecodedAudio DecodeOgg(std::string_view path, const std::vector<uint8_t>& bytes) {
    // stb_vorbis takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        throw AudioError(SoundFileError(path, "too large for the Ogg decoder"));
    }
    int error = VORBIS__no_error;
    std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr));
    if (!vorbis) {
        throw AudioError(SoundFileError(path, VorbisErrorText(error)));
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    // Later steps rely on this: the chunk has room for two channels at most, and the OpenAL back
    // end picks between a mono and a stereo format.
    if (info.channels != 1 && info.channels != 2) {
        throw AudioError(
            SoundFileError(path, "unsupported Ogg Vorbis stream: " + std::to_string(info.channels) +
                                     " channels (only mono and stereo)"));
    }

    DecodedAudio out;
    out.channels = info.channels;
    out.frequency = static_cast<int>(info.sample_rate);
    constexpr int kChunkFrames = 4096;
    // Room for 4096 stereo frames, which is 8192 values; mono fills at most the first half.
    short chunk[kChunkFrames * 2];
    for (;;) {
        // Takes the capacity in shorts but returns frames per channel. For stereo, 8192 shorts are
        // offered, and a return of 4096 means 4096 * 2 = 8192 values to append. Zero marks the end
        // of the stream.
        const int frames = stb_vorbis_get_samples_short_interleaved(vorbis.get(), info.channels, chunk,
                                                                    kChunkFrames * info.channels);
        if (frames <= 0) {
            break;
        }
        out.samples.insert(out.samples.end(), chunk, chunk + frames * info.channels);
    }
    return out;
}

}  // namespace Engine
