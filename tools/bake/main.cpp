// pd-bake: makes the game's generated assets at build time.
//   pd-bake sound NAME OUT           synthesises the sound NAME (pop1, boom, music, ...) as OUT, a .wav or
//                                    .ogg file as the sound's table says
//   pd-bake icon IN.svg OUT.png SIZE rasterises a vector icon to a SIZE x SIZE PNG with alpha
//   pd-bake atlas OUT.png CELL COLUMNS IN.svg...
//                                    draws the vector pictures into CELL-pixel cells of one PNG, COLUMNS a row
// Each file is written whole or not at all. Exit status 0 on success, 2 on bad arguments or input, 1 when
// the output cannot be written.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bake/Icons.h"
#include "tools/bake/OutputFile.h"
#include "tools/bake/Sounds.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pd-bake sound NAME OUT.wav|OUT.ogg | pd-bake icon IN.svg OUT.png SIZE | "
                         "pd-bake atlas OUT.png CELL COLUMNS IN.svg...\n");
    return 2;
}

// The music's encoding quality: soft pads need little, and the file stays small for the browser's start.
constexpr float MusicQuality = 0.1f;

int BakeSound(std::string_view name, const std::filesystem::path& out) {
    for (const Bake::BakedSound& sound : Bake::BakedSounds()) {
        if (sound.name == name) {
            if (out.extension() != sound.extension) {
                std::fprintf(stderr, "pd-bake: sound '%.*s' is a %.*s file\n", static_cast<int>(name.size()),
                             name.data(), static_cast<int>(sound.extension.size()), sound.extension.data());
                return 2;
            }
            const Bake::SoundClip clip = sound.make();
            const bool ogg = sound.extension == ".ogg";
            if (!Bake::WriteAtomically(out, [&](const auto& file) {
                    return ogg ? Bake::WriteOgg(file, clip, MusicQuality, /*loop=*/true) : Bake::WriteWav(file, clip);
                })) {
                std::fprintf(stderr, "pd-bake: cannot write %s\n", out.c_str());
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "pd-bake: no sound named '%.*s'\n", static_cast<int>(name.size()), name.data());
    return 2;
}

// A whole number from 1 to `most`, or 0.
long Count(const std::string& text, long most) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && value >= 1 && value <= most ? value : 0;
}

int BakeIcon(const std::filesystem::path& svg, const std::filesystem::path& out,
             const std::string& sizeText) {
    const long size = Count(sizeText, 4096);
    if (size == 0) {
        std::fprintf(stderr, "pd-bake: bad icon size '%s'\n", sizeText.c_str());
        return 2;
    }
    std::string problem;
    const bool written = Bake::WriteAtomically(out, [&](const auto& file) {
        problem = Bake::RasteriseIcon(svg, file, static_cast<int>(size));
        return problem.empty();
    });
    if (!written) {
        std::fprintf(stderr, "pd-bake: %s: %s\n", svg.c_str(),
                     problem.empty() ? ("cannot write " + out.string()).c_str() : problem.c_str());
        return problem.empty() ? 1 : 2;
    }
    return 0;
}

int BakeAtlas(const std::filesystem::path& out, const std::string& cellText, const std::string& columnsText,
              const std::vector<std::filesystem::path>& svgs) {
    const long cell = Count(cellText, 1024);
    const long columns = Count(columnsText, 64);
    if (cell == 0 || columns == 0) {
        std::fprintf(stderr, "pd-bake: bad atlas cell '%s' or columns '%s'\n", cellText.c_str(),
                     columnsText.c_str());
        return 2;
    }
    std::string problem;
    const bool written = Bake::WriteAtomically(out, [&](const auto& file) {
        problem = Bake::RasteriseAtlas(svgs, file, static_cast<int>(cell), static_cast<int>(columns));
        return problem.empty();
    });
    if (!written) {
        std::fprintf(stderr, "pd-bake: %s\n",
                     problem.empty() ? ("cannot write " + out.string()).c_str() : problem.c_str());
        return problem.empty() ? 1 : 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "sound" && argc == 4) {
        return BakeSound(argv[2], argv[3]);
    }
    if (command == "icon" && argc == 5) {
        return BakeIcon(argv[2], argv[3], argv[4]);
    }
    if (command == "atlas" && argc >= 6) {
        return BakeAtlas(argv[2], argv[3], argv[4], std::vector<std::filesystem::path>(argv + 5, argv + argc));
    }
    return Usage();
}
