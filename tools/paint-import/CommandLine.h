#pragma once

#include <ostream>

namespace Tools::PaintImport {

// `paint-import INPUT.svg --out DIR [--width 1024] [--hash N] [--behaviour NAME] [--modifiers LIST]
// [--min-radius 40]`: parses the command line, imports, prints what it made.
class CommandLine {
public:
    // The exit status: 0 done, 2 for bad arguments or a drawing it cannot use (one line on `err`), 1 for
    // anything unexpected.
    static int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
};

}  // namespace Tools::PaintImport
