#pragma once

#include <stdexcept>

namespace CoreMechanic::Paintings {

// A painting asset that cannot be played. what() is one line: the file, the blob or field when there is
// one, and the reason.
class PaintingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace CoreMechanic::Paintings
