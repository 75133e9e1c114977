#pragma once

#include <stdexcept>

namespace Tools::PaintImport {

// An input the importer cannot turn into a painting (unreadable, empty, no usable regions, bad options).
// what() is one line naming the file and the reason.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Tools::PaintImport
