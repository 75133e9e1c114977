#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the command line asked for.
struct Options {
    bool headless = false;
    bool noRender = false;
    bool demo = false;
    long frames = 0;  // 0: until the window closes (headless: a default length, or until --levels are won)
    bool autoplay = false;  // the built-in player plays
    int levels = 0;         // with autoplay: quit after this many won levels; 0: no limit
    bool chaos = false;     // with autoplay: random taps and restarts too
    int windowWidth = 540;
    int windowHeight = 960;
    std::string dataDir;
    std::string assetsDir;
    std::string screenshot;  // PNG of the last frame
    std::string screenshots;  // the store screenshots' folder: play to a mid-game moment, capture, exit
    std::string painting;    // the folder under <assets>/paintings to start on; empty: as progress says
    std::string gallery;     // "grid" or "large": the gallery opens half a second into play (pictures of it)
    std::optional<int32_t> seed;
    bool reset = false;
    bool verbose = false;
    bool dev = false;  // developer tools (the F2 window) in a release build too
};

// Exit statuses: 0 success, 1 unexpected failure, 2 bad arguments or bad assets.
inline constexpr int ExitBadInput = 2;
inline constexpr int ExitFailure = 1;

// Sets everything up, runs the frames, tears down; returns the exit status.
int Run(const Options& options);
