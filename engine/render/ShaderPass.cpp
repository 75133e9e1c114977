/*
 * Implements construction, moving and tag lookup for a pass; the special members are defined here
 * because destroying the unique_ptr needs the complete GpuProgram type, which the header only
 * forward-declares.
 */
#include "engine/render/ShaderPass.h"

#include <algorithm>

#include "engine/render/detail/GpuProgram.h"

namespace Engine {

ShaderPass::ShaderPass(std::string name, std::vector<std::string> tags, const RenderState& state,
                       std::unique_ptr<detail::GpuProgram> program)
    : _name(std::move(name)), _tags(std::move(tags)), _state(state), _program(std::move(program)) {}

ShaderPass::~ShaderPass() = default;
ShaderPass::ShaderPass(ShaderPass&&) noexcept = default;
ShaderPass& ShaderPass::operator=(ShaderPass&&) noexcept = default;

bool ShaderPass::HasTag(std::string_view tag) const {
    // Exact, case-sensitive comparison; false when there are no tags.
    return std::find(_tags.begin(), _tags.end(), tag) != _tags.end();
}

}  // namespace Engine
