#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/Color32.h"

namespace Engine {
class Texture;
}  // namespace Engine

namespace CoreMechanic {

// The paintings the player has won, each kept as they coloured it: one PNG a painting in a folder of the
// data directory, named "<order>-<hash code>.png" (the painting's hash code as 8 hex digits, which is how
// progress knows paintings too), where the order rises with each win. A painting won again
// replaces its picture and moves to the front, so the gallery holds each painting once, newest first, and
// never grows past the paintings there are.
//
// Nothing here stops the game: a picture that cannot be written (a full disk, a read-only folder) is
// warned about and the previous picture of that painting stays.
class Gallery {
public:
    struct Entry {
        int32_t hashCode = 0;  // the painting's
        uint64_t order = 0;    // larger is newer
        std::filesystem::path file;
    };

    // A picture, its rows bottom first (as GL reads them and textures take them).
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<Engine::Color32> pixels;
    };

    // The longer side of a kept picture, in pixels (the canvas is scaled down to it, never up).
    static constexpr int MaxSide = 768;

    explicit Gallery(std::filesystem::path folder);
    // Keeps what still waits (see KeepLater).
    ~Gallery();
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    const std::filesystem::path& folder() const { return _folder; }

    // Keeps `picture` as the painting's; returns its file, or nothing (with a warning) when it could not
    // be written.
    std::optional<std::filesystem::path> Keep(int32_t hashCode, const Picture& picture);

    // Holds the picture to be kept by the next KeepPending (or at the latest when the gallery goes), so
    // that reading the picture and making its PNG can fall in different frames.
    void KeepLater(int32_t hashCode, Picture picture);
    void KeepPending();
    bool HasPending() const { return !_pending.empty(); }

    // What the folder holds, newest first; files of other names are left alone and not listed.
    std::vector<Entry> Entries() const;

    // The picture of a won painting as the player sees it: the canvas colours with the line drawing over
    // them, scaled so that its longer side is at most MaxSide. Needs a current graphics context.
    static Picture Compose(Engine::Texture& canvas, Engine::Texture& lines);

    // A kept picture read back (rows bottom first); nothing, with a warning, when it cannot be read.
    static std::optional<Picture> Load(const std::filesystem::path& file);
    // `picture` made small enough that its longer side is at most `maxSide`, each pixel the average of the
    // block it covers (never scaled up).
    static Picture Shrink(const Picture& picture, int maxSide);

    // Where a copy for the player goes on a desktop: `picturesDir` ($XDG_PICTURES_DIR) when set, else
    // <home>/Pictures when it is there, else `dataDir`.
    static std::filesystem::path PicturesFolder(const char* picturesDir, const char* home,
                                                const std::filesystem::path& dataDir);
    // The result of SaveCopy: the file written, or why nothing was.
    struct Saved {
        std::filesystem::path file;
        std::string error;
        bool ok() const { return error.empty(); }
    };
    // Copies the picture of `entry` into `folder` as "paintdudes-<hash code>-<n>.png", n the first number
    // not taken there: an existing file is never overwritten, and a copy cut short is removed.
    static Saved SaveCopy(const Entry& entry, const std::filesystem::path& folder);

private:
    // "<order>-<hash code>.png" read back; nothing for other names.
    static std::optional<Entry> Parse(const std::filesystem::path& file);

    // Keep() without the path object returned: the file written is in `_file`.
    bool KeepFile(int32_t hashCode, const Picture& picture);

    std::filesystem::path _folder;
    std::vector<std::pair<int32_t, Picture>> _pending;
    std::vector<std::pair<int32_t, Picture>> _keeping;  // the pending ones while they are kept
    // A keep's names, built in room kept from keep to keep.
    std::string _file;
    std::string _partial;
    std::vector<std::array<char, 256>> _previous;  // the painting's files before the keep
};

}  // namespace CoreMechanic
