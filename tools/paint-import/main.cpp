/*
 * Passes the arguments and standard streams to CommandLine::Run, whose result becomes the exit
 * code.
 */
#include <iostream>

#include "tools/paint-import/CommandLine.h"

int main(int argc, char** argv) {
    return Tools::PaintImport::CommandLine::Run(argc, argv, std::cout, std::cerr);
}
