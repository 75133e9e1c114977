#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

// A graphics failure the caller cannot work around: no GL context, an unsupported format, an image that
// cannot be read. The message is one line naming what failed (and the file, where there is one).
class GraphicsError : public std::runtime_error {
public:
    explicit GraphicsError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Engine
