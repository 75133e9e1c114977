/*
 * Manages the GL side of a texture: allocating its storage, applying filter and wrap state, and
 * deleting it. Size, format and sampling choices live on the CPU and can be set before a GL
 * texture exists; CreateHandle later brings them together. A handle of 0 means there is no GL
 * texture, and the generation stored beside it tells which context the name belongs to.
 */
#include "engine/render/Texture.h"

#include <string>

#include "engine/render/GraphicsError.h"
#include "engine/render/detail/GL.h"

namespace Engine {

// Makes no GL call, so a texture can be constructed before any context exists.
Texture::Texture(int width, int height, TextureFormat format)
    : _width(width), _height(height), _format(format) {
    if (width <= 0 || height <= 0) {
        throw GraphicsError("texture size must be positive, got " + std::to_string(width) + "x" +
                            std::to_string(height));
    }
}

Texture::~Texture() {
    DestroyHandle();
}

glm::vec4 Texture::texelSize() const {
    return {1.0f / static_cast<float>(_width), 1.0f / static_cast<float>(_height), static_cast<float>(_width),
            static_cast<float>(_height)};
}

void Texture::SetFilterMode(FilterMode mode) {
    _filterMode = mode;
    ApplySamplerState();
}

void Texture::SetWrapMode(TextureWrapMode mode) {
    _wrapMode = mode;
    ApplySamplerState();
}

// Storage from glTexStorage2D cannot be resized, so the old texture is dropped and the next
// CreateHandle allocates at the new size. Its contents are lost.
void Texture::SetSize(int width, int height) {
    DestroyHandle();
    _width = width;
    _height = height;
}

void Texture::CreateHandle() {
    if (_handle != 0) {
        return;
    }
    uint64_t generation = detail::CurrentContextGeneration();
    if (generation == 0) {
        throw GraphicsError("texture '" + _name + "': no graphics context is current");
    }
    detail::GLFormat gl = detail::GLFormatOf(_format);
    // Clears errors left by earlier GL calls, which would otherwise be blamed on this allocation.
    detail::DrainGLErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexStorage2D(GL_TEXTURE_2D, 1, gl.internalFormat, _width, _height);
    if (GLenum err = detail::DrainGLErrors(); err != GL_NO_ERROR || gl.internalFormat == 0) {
        // The name is freed before throwing and _handle is still 0, so the object remains without
        // a GL texture and a later call can try again.
        glDeleteTextures(1, &name);
        throw GraphicsError("texture '" + _name + "': format " + std::string(ToString(_format)) +
                            " cannot be stored on this context (GL error " + std::to_string(err) + ")");
    }
    _handle = name;
    _generation = generation;
    // Must follow the assignment of _handle, because ApplySamplerState does nothing while it is 0.
    ApplySamplerState();
}

void Texture::DestroyHandle() {
    // Names are deleted only in the context generation that made them. In a newer context the same
    // number may belong to an unrelated texture, so the stale name is simply forgotten.
    if (_handle != 0 && _generation == detail::CurrentContextGeneration()) {
        GLuint name = _handle;
        glDeleteTextures(1, &name);
    }
    _handle = 0;
    _generation = 0;
}

void Texture::ApplySamplerState() {
    if (_handle == 0) {
        return;
    }
    // The override affects only what GL is told: _filterMode keeps the caller's choice, so
    // filterMode() can report Bilinear while GL uses nearest.
    bool point =
        _filterMode == FilterMode::Point || IsIntegerFormat(_format) || _format == TextureFormat::Depth24;
    GLint filter = point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = _wrapMode == TextureWrapMode::Repeat  ? GL_REPEAT
                 : _wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                                                       : GL_MIRRORED_REPEAT;
    glBindTexture(GL_TEXTURE_2D, _handle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace Engine
