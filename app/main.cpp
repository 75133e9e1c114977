// Paint Dudes: the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "app/Options.h"

// Fills Options from the arguments, then hands over to Run, whose status becomes the program's.
// Bad arguments end with ExitBadInput before anything is set up, and an exception out of Run ends
// with ExitFailure.
int main(int argc, char** argv) {
    CLI::App app{"Paint Dudes: tap the dudes to paint the picture."};
    Options options;
    // Set before parsing, so it stays when --assets is absent. The directory check below applies
    // to a value given on the command line, not to this default.
    options.assetsDir = PD_DEFAULT_ASSETS;
    std::string window;
    app.add_flag("--headless", options.headless, "No window; real rendering off-screen; fixed 1/60 s frames");
    // get_option throws for a name not yet registered, so --headless has to be added first. The
    // same goes for the two options that --screenshots excludes.
    app.add_flag("--no-render", options.noRender, "With --headless: run everything but skip drawing")
        ->needs(app.get_option("--headless"));
    app.add_flag("--demo", options.demo, "The engine's demo scene (shapes, text, a raycast on click)");
    // Starts at 1 because 0 in Options means that no count was given.
    app.add_option("--frames", options.frames, "Stop after N frames")->check(CLI::Range(1L, 1000000000L));
    auto* autoplay = app.add_flag("--autoplay", options.autoplay,
                                  "A built-in player taps dudes on blobs of their colour, presses next");
    app.add_option("--levels", options.levels, "With --autoplay: stop after N won levels")
        ->check(CLI::Range(1, 1000000))
        ->needs(autoplay);
    app.add_flag("--chaos", options.chaos, "With --autoplay: also tap at random and restart levels")->needs(autoplay);
    // The default here is only text for the help. Without the option the string stays empty and
    // the size comes from Options, so change 540x960 in both places.
    app.add_option("--window", window, "Window (or headless screen) size, WxH")->default_str("540x960");
    app.add_option("--screenshot", options.screenshot, "PNG of the last frame");
    app.add_option("--screenshots", options.screenshots,
                   "The store screenshots (assets/configs/ScreenShotSizes.json) into DIR from a mid-game moment, then exit")
        ->excludes(app.get_option("--no-render"))
        ->excludes(app.get_option("--demo"));
    app.add_option("--data-dir", options.dataDir, "Where the store and logs live");
    app.add_option("--assets", options.assetsDir, "Where assets are read from")->check(CLI::ExistingDirectory);
    app.add_option("--painting", options.painting,
                   "Start this run on the painting in assets/paintings/NAME (progress is kept as usual)");
    app.add_option("--gallery", options.gallery,
                   "Open the gallery of won paintings soon after the start: its grid, or the newest picture large")
        ->check(CLI::IsMember({"grid", "large"}));
    // Left out, the optional stays empty, which differs from a seed of 0.
    app.add_option("--seed", options.seed, "Seed of the global random generator");
    app.add_flag("--reset", options.reset, "Delete saved progress first");
    app.add_flag("-v,--verbose", options.verbose, "Debug logging");
    app.add_flag("--dev", options.dev, "Developer tools (F2: dude count, jump to a painting); on in debug builds");
    try {
        app.parse(argc, argv);
        if (!window.empty()) {
            int w = 0, h = 0;
            char extra = 0;
            // The trailing %c catches leftovers: "540x960" fills two fields and passes,
            // "540x960px" fills three and "540" only one, so both are refused. The limits 16 and
            // 8192 are themselves allowed.
            if (std::sscanf(window.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 ||
                h > 8192) {
                // Thrown inside the try, so it is reported below like CLI11's own parse errors.
                throw CLI::ValidationError("--window", "expected WxH between 16x16 and 8192x8192, got " + window);
            }
            options.windowWidth = w;
            options.windowHeight = h;
        }
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp is itself a ParseError, so it must be caught first: asking for help prints
        // it and exits with 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; CLI11's own exit code is dropped for ours.
        app.exit(e);
        return ExitBadInput;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paintdudes: unexpected failure: %s\n", e.what());
        return ExitFailure;
    }
}
