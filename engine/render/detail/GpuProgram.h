#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/detail/GL.h"

namespace Engine::detail {

// A linked GL program and its active uniforms, each resolved once to a shader property id. Sampler
// uniforms get fixed texture units at link time, so a draw only binds textures.
class GpuProgram {
public:
    struct Uniform {
        int propertyId = -1;
        GLint location = -1;
        GLenum type = 0;
        GLint arraySize = 1;
        int unit = -1;  // texture unit for samplers
        mutable bool warned = false;
    };

    // Throws ShaderError "<stage> shader failed to compile:\n<driver log>" or "link failed:\n<log>".
    GpuProgram(const std::string& vertexSource, const std::string& fragmentSource);
    ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    GLuint id() const { return _program; }
    const std::vector<Uniform>& uniforms() const { return _uniforms; }
    // Declared uniforms; "_Color" also when the program takes it per instance (pd_InstanceColor).
    bool Declares(int propertyId) const;
    // Whether the vertex stage reads its object's matrices (and colour) from the per-instance attributes
    // (detail::InstanceAttribute): such a program draws many copies of a mesh in one call.
    bool instanced() const { return _instanced; }
    // Engine uniforms (pd_*) looked up by name, not through properties.
    GLint blitRectLocation() const { return _blitRect; }

    static bool IsSampler(GLenum type);

private:
    GLuint _program = 0;
    uint64_t _generation = 0;
    std::vector<Uniform> _uniforms;
    GLint _blitRect = -1;
    bool _instanced = false;
    bool _instanceColor = false;
};

}  // namespace Engine::detail
