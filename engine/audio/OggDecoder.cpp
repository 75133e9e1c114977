// Ogg Vorbis through stb_vorbis (its implementation is compiled once, in StbVorbis.cpp).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/audio/AudioError.h"
#include "engine/audio/DecodedAudio.h"

namespace Engine {

namespace {

// Turns an stb_vorbis error code into the reason part of a load error. Codes that all mean a
// malformed stream share one text, and a code not listed keeps its number in the message so that
// it can still be looked up.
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

}  // namespace

// Owns the decoder handle. The constructor of OggStream can throw after the handle is open, and
// its own destructor does not run then, but this member's does and closes it. The handle stays
// null when opening failed.
struct OggStream::Vorbis {
    stb_vorbis* handle = nullptr;
    ~Vorbis() {
        if (handle != nullptr) {
            stb_vorbis_close(handle);
        }
    }
};

OggStream::OggStream(std::string_view path, std::vector<uint8_t> bytes)
    : _bytes(std::move(bytes)), _vorbis(std::make_unique<Vorbis>()) {
    if (_bytes.size() > static_cast<size_t>(INT_MAX)) {
        throw AudioError(SoundFileError(path, "too large for the Ogg decoder"));
    }
    int error = VORBIS__no_error;
    // The decoder reads straight from this memory and makes no copy, so _bytes must not change or
    // move while the handle is open. It is declared before _vorbis and is therefore destroyed
    // after it.
    _vorbis->handle = stb_vorbis_open_memory(_bytes.data(), static_cast<int>(_bytes.size()), &error, nullptr);
    if (_vorbis->handle == nullptr) {
        throw AudioError(SoundFileError(path, VorbisErrorText(error)));
    }
    const stb_vorbis_info info = stb_vorbis_get_info(_vorbis->handle);
    if (info.channels != 1 && info.channels != 2) {
        throw AudioError(
            SoundFileError(path, "unsupported Ogg Vorbis stream: " + std::to_string(info.channels) +
                                     " channels (only mono and stereo)"));
    }
    _channels = info.channels;
    _frequency = static_cast<int>(info.sample_rate);
    _length = stb_vorbis_stream_length_in_samples(_vorbis->handle);
    // Measuring the length seeks to the end; decoding starts from the start again.
    stb_vorbis_seek_start(_vorbis->handle);
}

OggStream::~OggStream() = default;

// Decodes in chunks through a stack buffer: a request for 10000 frames is read as 4096, 4096 and
// 1808. Getting exactly the frames asked for returns true even when they were the last, so the end
// shows only on the following call. Frames appended before the end stay in `out`.
bool OggStream::Decode(std::vector<int16_t>& out, int64_t frames) {
    constexpr int kChunkFrames = 4096;
    short chunk[kChunkFrames * 2];
    while (frames > 0) {
        const int want = static_cast<int>(std::min<int64_t>(frames, kChunkFrames));
        // The size passed in counts shorts over both channels, but the result counts frames: 4096
        // stereo frames need 8192 shorts.
        const int got = stb_vorbis_get_samples_short_interleaved(_vorbis->handle, _channels, chunk, want * _channels);
        if (got <= 0) {
            return false;
        }
        out.insert(out.end(), chunk, chunk + got * _channels);
        frames -= got;
    }
    return true;
}

DecodedAudio DecodeOgg(std::string_view path, const std::vector<uint8_t>& bytes) {
    OggStream stream(path, bytes);
    DecodedAudio out;
    out.channels = stream.channels();
    out.frequency = stream.frequency();
    // A length of 0 (unknown) reserves nothing, and the vector then grows as it is filled.
    out.samples.reserve(static_cast<size_t>(stream.lengthFrames() * stream.channels()));
    while (stream.Decode(out.samples, int64_t{1} << 30)) {
    }
    return out;
}

}  // namespace Engine
