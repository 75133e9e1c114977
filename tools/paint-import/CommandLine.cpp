/*
 * Turns the command-line arguments into import options, runs the import and reports the result as
 * text and an exit status. Parsing fills local variables first, and the overrides that can also
 * come from the drawing are copied into the options only when the user gave them. The importer
 * then does the work; its description goes to `out`, while warnings and errors go to `err`.
 */
#include "tools/paint-import/CommandLine.h"

#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/paint-import/ImportError.h"
#include "tools/paint-import/PaintingImporter.h"

namespace Tools::PaintImport {

int CommandLine::Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Turns an SVG drawing into a Paint Dudes painting folder (mask.png, outline.png, painting.json).",
        "paint-import");
    std::string input;
    std::string outDir;
    ImportOptions options;
    int32_t hashCode = 0;
    std::string behaviour;
    std::string modifiers;
    app.add_option("input", input, "The SVG drawing: filled shapes are regions, strokes are the lines")
        ->required();
    app.add_option("--out", outDir, "The painting folder to write")->required();
    app.add_option("--width", options.width, "Mask width in pixels (the height follows the drawing)")
        ->capture_default_str();
    auto* hash =
        app.add_option("--hash", hashCode, "Hash code (else data-hash, else derived from the file name)");
    auto* behaviourOption =
        app.add_option("--behaviour", behaviour, "Behaviour name (else data-behaviour, else Default)");
    auto* modifiersOption =
        app.add_option("--modifiers", modifiers,
                       "Comma-separated modifiers, e.g. PaintBlob,None (else data-modifiers, else none)");
    app.add_option("--min-radius", options.minRadius,
                   "Regions with a smaller inscribed radius (mask pixels) become part of the lines")
        ->capture_default_str();
    // The help request is itself a kind of ParseError, so its handler must come first; otherwise
    // --help would print an error and return 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "paint-import: " << e.what() << " (see --help)\n";
        return 2;
    }
    // The count tells an absent option from one given its default value: --hash 0 sets the hash
    // code to 0, while no --hash leaves the option untouched.
    if (hash->count() > 0) {
        options.hashCode = hashCode;
    }
    if (behaviourOption->count() > 0) {
        options.behaviour = behaviour;
    }
    if (modifiersOption->count() > 0) {
        options.modifiers = SplitNames(modifiers);
    }
    try {
        ImportReport report = PaintingImporter::Import(input, outDir, options);
        out << PaintingImporter::Describe(report);
        // Warnings leave the status at 0, since the painting has been made.
        for (const std::string& warning : report.warnings) {
            err << "paint-import: warning: " << warning << "\n";
        }
        // ImportError is a std::exception too, so the narrower handler has to stay first to keep
        // status 2 apart from 1.
        return 0;
    } catch (const ImportError& e) {
        err << "paint-import: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "paint-import: unexpected failure: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace Tools::PaintImport
