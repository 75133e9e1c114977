/*
 * Builds a GL program from two shader sources and reads back, once, what drawing needs to know
 * about it. The constructor compiles both stages, links them, checks where the per-instance inputs
 * landed, then lists the active uniforms by property id and assigns sampler units. A compile, link
 * or location failure deletes the GL objects made so far and throws ShaderError, so a finished
 * object holds a linked program.
 */
#include "engine/render/detail/GpuProgram.h"

#include <algorithm>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderError.h"
#include "engine/render/detail/GpuMesh.h"

namespace Engine::detail {

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL reports 0 when there is no log; the single zero byte then makes the result an empty
    // string. Otherwise the length counts the terminator, which the resize below cuts off.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

GLuint Compile(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        throw ShaderError(std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                          " shader failed to compile:\n" + log);
    }
    return shader;
}

}  // namespace

bool GpuProgram::IsSampler(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
            return true;
        default:
            return false;
    }
}

GpuProgram::GpuProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    _generation = CurrentContextGeneration();
    if (_generation == 0) {
        throw ShaderError("no graphics context is current");
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    // The vertex shader has no owner yet, so a failing fragment stage must delete it before the
    // error goes on.
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vs);
    glAttachShader(_program, fs);
    glLinkProgram(_program);
    // Attached shaders are only marked here; GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = ProgramLog(_program);
        // A constructor that throws runs no destructor, so the program is deleted by hand.
        glDeleteProgram(_program);
        _program = 0;
        throw ShaderError("link failed:\n" + log);
    }

    // The per-instance inputs sit at fixed locations: the draw binds them without asking the program.
    struct InstanceInput {
        const char* name;
        InstanceAttribute location;
    };
    for (const auto& [attribute, location] :
         {InstanceInput{"pd_InstanceObjectToWorld", InstanceAttribute::ObjectToWorld},
          InstanceInput{"pd_InstanceNormalMatrix", InstanceAttribute::NormalMatrix},
          InstanceInput{"pd_InstanceColor", InstanceAttribute::Color}}) {
        const GLint at = glGetAttribLocation(_program, attribute);
        // -1 means the program does not use this input, which is allowed: one reading only the
        // matrix is instanced but has no instance colour.
        if (at < 0) {
            continue;
        }
        if (at != static_cast<GLint>(location)) {
            glDeleteProgram(_program);
            _program = 0;
            throw ShaderError(std::string(attribute) + " must be at location " +
                              std::to_string(static_cast<GLint>(location)) + ", not " + std::to_string(at));
        }
        _instanced = true;
        _instanceColor = _instanceColor || location == InstanceAttribute::Color;
    }

    GLint count = 0;
    GLint maxName = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxName);
    std::string name(static_cast<size_t>(std::max(maxName, 1)), '\0');
    int nextUnit = 0;
    glUseProgram(_program);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        Uniform u;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxName, &length, &u.arraySize, &u.type,
                           name.data());
        std::string uniformName(name.data(), static_cast<size_t>(length));
        // GL lists an array under its first element: "weights[0]" becomes "weights", the name
        // whose property id is kept.
        if (uniformName.ends_with("[0]")) {
            uniformName.resize(uniformName.size() - 3);
        }
        u.location = glGetUniformLocation(_program, uniformName.c_str());
        if (u.location < 0) {
            continue;  // in a uniform block: not ours to set
        }
        // Kept out of _uniforms, so it gets no property id; blitRectLocation gives its location
        // instead.
        if (uniformName == "pd_BlitRect") {
            _blitRect = u.location;
            continue;
        }
        u.propertyId = Shader::PropertyToID(uniformName);
        if (IsSampler(u.type)) {
            // Units count samplers only: sampler, colour, sampler gives units 0 and 1. glUniform1i
            // writes to the program in use, hence the glUseProgram before the loop.
            u.unit = nextUnit++;
            glUniform1i(u.location, u.unit);
        }
        _uniforms.push_back(u);
    }
    glUseProgram(0);
}

GpuProgram::~GpuProgram() {
    // The generation test keeps this from deleting an unrelated program with the same name in a
    // newer context.
    if (_program != 0 && _generation == CurrentContextGeneration()) {
        glDeleteProgram(_program);
    }
}

bool GpuProgram::Declares(int propertyId) const {
    // A colour taken per instance is an attribute, so the search below would not find it.
    if (_instanceColor && propertyId == Material::ColorId()) {
        return true;
    }
    return std::any_of(_uniforms.begin(), _uniforms.end(),
                       [&](const Uniform& u) { return u.propertyId == propertyId; });
}

}  // namespace Engine::detail
