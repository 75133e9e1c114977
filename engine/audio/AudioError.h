#pragma once

#include <stdexcept>

namespace Engine {

// A sound that cannot be loaded or made. The message names the file (or clip) and the reason.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Engine
