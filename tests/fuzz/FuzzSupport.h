#pragma once

// Shared by the fuzz targets: a scratch folder of the process's own and the split of one input into the
// files of a folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

// <temp>/pd-fuzz-<name>-<pid>, emptied: each run starts from nothing (a loader may move files aside).
inline std::filesystem::path ScratchDir(std::string_view name) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("pd-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input as consecutive parts, each a 4-byte little-endian length and that many bytes; a length beyond
// the end takes what is left, and missing parts are empty. tests/fuzz/seed.sh writes seeds in this form.
inline std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string_view> parts;
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        if (pos + 4 > size) {
            parts.emplace_back();
            continue;
        }
        const size_t length = size_t{data[pos]} | size_t{data[pos + 1]} << 8 | size_t{data[pos + 2]} << 16 |
                              size_t{data[pos + 3]} << 24;
        pos += 4;
        const size_t take = length < size - pos ? length : size - pos;
        parts.emplace_back(bytes + pos, take);
        pos += take;
    }
    return parts;
}

}  // namespace Fuzz
