#pragma once

#include "engine/render/GraphicsError.h"

namespace Engine {

// A shader asset that cannot be used: missing file, bad directive, or a compile/link failure. The message
// names the file (and the pass) and carries the driver's log.
class ShaderError : public GraphicsError {
public:
    explicit ShaderError(const std::string& message) : GraphicsError(message) {}
};

}  // namespace Engine
