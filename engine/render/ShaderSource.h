#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderState.h"

namespace Engine {

// GLSL of one stage and the file line it starts on (so driver logs point into the .shader file).
struct ShaderCode {
    std::string text;
    int firstLine = 0;  // 0: not given
    bool given() const { return firstLine > 0; }
};

struct ShaderPassSource {
    std::string name;
    std::vector<std::string> tags;
    RenderState state;
    ShaderCode vertex;
    ShaderCode fragment;
    int line = 0;
};

// A parsed .shader file. The format is GLSL ES 3.00 split by directive lines starting with '@':
//
//   @common            GLSL put in front of both stages of every pass (uniforms, varyings, helpers)
//   @vertex            the vertex stage;   before the first @pass: the default for every pass
//   @fragment          the fragment stage; likewise
//   @pass [Name]       starts a pass; state and tags before the first @pass are every pass's defaults
//   @tags A B          tags of the pass (e.g. DepthOnly)
//   @blend off | @blend Src Dst [SrcAlpha DstAlpha]     factors: Zero One SrcColor OneMinusSrcColor
//                      DstColor OneMinusDstColor SrcAlpha OneMinusSrcAlpha DstAlpha OneMinusDstAlpha
//   @blendop add|sub|revsub|min|max
//   @ztest off|never|less|equal|lequal|greater|notequal|gequal|always
//   @zwrite on|off
//   @cull off|back|front
//   @colormask RGBA | RGB | ... | 0
//
// Code runs from its directive to the next directive. Outside code, blank lines and // comments are
// allowed. A file with code but no @pass is one unnamed pass.
struct ShaderSource {
    ShaderCode common;
    std::vector<ShaderPassSource> passes;

    // Throws ShaderError "<origin>:<line>: <what is wrong>".
    static ShaderSource Parse(std::string_view text, const std::string& origin);
};

}  // namespace Engine
