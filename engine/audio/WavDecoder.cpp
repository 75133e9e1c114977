// RIFF/WAVE reader for integer PCM. Chunks other than "fmt " and "data" (LIST, fact, cue ...) are skipped.
#include <cstring>

#include "engine/audio/AudioError.h"
#include "engine/audio/DecodedAudio.h"

namespace Engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The GUID tail shared by every KSDATAFORMAT_SUBTYPE_*; the first two bytes carry the format tag.
constexpr uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Built byte by byte, lowest first as RIFF stores them, so neither host byte order nor alignment
// matters: 0x34, 0x12 gives 0x1234.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift; a top byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string FormatName(uint16_t tag) {
    switch (tag) {
        case kFormatFloat:
            return "IEEE float";
        case 2:
            return "Microsoft ADPCM";
        case 6:
            return "A-law";
        case 7:
            return "mu-law";
        case 0x11:
            return "IMA ADPCM";
        case 0x55:
            return "MP3";
        default:
            return "format tag " + std::to_string(tag);
    }
}

}  // namespace

// Walks the chunks to find the format and sample bytes, validates the format, then converts to
// interleaved signed 16-bit samples. Each refusal throws an AudioError built from the path and a
// reason.
DecodedAudio DecodeWav(std::string_view path, const std::vector<uint8_t>& bytes) {
    auto fail = [&](std::string_view reason) { return AudioError(SoundFileError(path, reason)); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        throw fail("not a WAV file (no RIFF/WAVE header)");
    }

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t at = 12;
    // Ends at the first data chunk, so a format chunk placed after it is not seen and the file is
    // refused below.
    while (at + 8 <= bytes.size() && data == nullptr) {
        const uint8_t* header = bytes.data() + at;
        const uint32_t size = ReadU32(header + 4);
        const size_t body = at + 8;
        // Compared by subtraction because body + size could wrap where size_t is 32 bits; the loop
        // condition already keeps body within the file.
        if (size > bytes.size() - body) {
            throw fail("damaged WAV file (chunk '" + std::string(reinterpret_cast<const char*>(header), 4) +
                       "' runs past the end of the file)");
        }
        if (std::memcmp(header, "fmt ", 4) == 0) {
            fmt = bytes.data() + body;
            fmtSize = size;
        } else if (std::memcmp(header, "data", 4) == 0) {
            data = bytes.data() + body;
            dataSize = size;
        }
        // A 5-byte chunk whose body starts at 44 puts the next header at 50.
        at = body + size + (size & 1u);  // chunks are padded to an even length
    }
    if (fmt == nullptr || fmtSize < 16) {
        throw fail("damaged WAV file (no format chunk before the data)");
    }
    if (data == nullptr) {
        throw fail("damaged WAV file (no data chunk)");
    }

    uint16_t tag = ReadU16(fmt);
    const int channels = ReadU16(fmt + 2);
    const uint32_t frequency = ReadU32(fmt + 4);
    const int blockAlign = ReadU16(fmt + 12);
    const int bits = ReadU16(fmt + 14);
    // An extensible header keeps the real tag in the first two bytes of the sub-format GUID, at
    // offset 24; the 14-byte tail fills 26 to 39, hence the minimum of 40.
    if (tag == kFormatExtensible) {
        if (fmtSize < 40 || std::memcmp(fmt + 26, kSubtypeTail, sizeof kSubtypeTail) != 0) {
            throw fail("unsupported WAV format (extensible header with an unknown sub-format)");
        }
        tag = ReadU16(fmt + 24);
    }
    if (tag != kFormatPcm) {
        throw fail("unsupported WAV format: " + FormatName(tag) + " (only 8- and 16-bit integer PCM)");
    }
    if (bits != 8 && bits != 16) {
        throw fail("unsupported WAV format: " + std::to_string(bits) + "-bit PCM (only 8- and 16-bit)");
    }
    if (channels != 1 && channels != 2) {
        throw fail("unsupported WAV format: " + std::to_string(channels) +
                   " channels (only mono and stereo)");
    }
    // With channels and bits already narrowed, this match also keeps blockAlign non-zero for the
    // division below: 16-bit stereo needs 2 * 16 / 8 = 4. The frequency cap keeps the cast to int
    // in range.
    if (frequency == 0 || frequency > 384000 || blockAlign != channels * bits / 8) {
        throw fail("damaged WAV file (inconsistent format chunk)");
    }

    DecodedAudio out;
    out.channels = channels;
    out.frequency = static_cast<int>(frequency);
    // A trailing partial frame is dropped rather than refused: some writers leave one.
    const size_t frames = dataSize / static_cast<uint32_t>(blockAlign);
    // For 16-bit stereo, 11 data bytes make 2 frames and 4 samples, so the loop reads 8 bytes and
    // ignores the last 3.
    out.samples.resize(frames * static_cast<size_t>(channels));
    if (bits == 16) {
        for (size_t i = 0; i < out.samples.size(); ++i) {
            out.samples[i] = static_cast<int16_t>(ReadU16(data + 2 * i));
        }
    } else {
        // 8-bit WAV samples are unsigned around 128.
        for (size_t i = 0; i < out.samples.size(); ++i) {
            // Maps 0 to -32768, 128 to 0 and 255 to 32512.
            out.samples[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
        }
    }
    return out;
}

}  // namespace Engine
