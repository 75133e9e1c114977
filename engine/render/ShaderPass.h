/*
 * Keeps the data of one shader pass together with sole ownership of its program, so a pass can be
 * moved, for instance within a vector, but not copied.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderState.h"

namespace Engine {

namespace detail {
class GpuProgram;
}

// One compiled pass of a shader: its name, tags, fixed-function state and GL program.
class ShaderPass {
public:
    ShaderPass(std::string name, std::vector<std::string> tags, const RenderState& state,
               std::unique_ptr<detail::GpuProgram> program);
    ~ShaderPass();
    ShaderPass(ShaderPass&&) noexcept;
    ShaderPass& operator=(ShaderPass&&) noexcept;

    const std::string& name() const { return _name; }
    const std::vector<std::string>& tags() const { return _tags; }
    bool HasTag(std::string_view tag) const;
    const RenderState& state() const { return _state; }

    // Requires a non-null _program: the constructor does not check for one, and a moved-from pass
    // has none.
    const detail::GpuProgram& program() const { return *_program; }

private:
    std::string _name;
    std::vector<std::string> _tags;
    RenderState _state;
    std::unique_ptr<detail::GpuProgram> _program;
};

}  // namespace Engine
