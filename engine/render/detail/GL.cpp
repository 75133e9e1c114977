/*
 * Maps texture formats to the GL enums used to store, upload and read them back, and answers two
 * questions about GL's own state: which error is pending and which context is current. Nothing is
 * remembered between calls, so the last two answers hold only for the moment of the call.
 */
#include "engine/render/detail/GL.h"

#include "engine/platform/GraphicsContext.h"

namespace Engine::detail {

GLFormat GLFormatOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_FLOAT};
        case TextureFormat::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_FLOAT};
        case TextureFormat::RGBA32UI:
            return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
        case TextureFormat::RGBA8UI:
            // Bytes go up, but GLES 3 reads unsigned integer targets back as 32-bit values, so a
            // reader needs 16 bytes a texel, not 4.
            return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
        case TextureFormat::RGBA32I:
            return {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, GL_RGBA_INTEGER, GL_INT};
        case TextureFormat::RGBA8I:
            return {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, GL_RGBA_INTEGER, GL_INT};
        case TextureFormat::RGBA16_UNorm:
            return {GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT, GL_RGBA, GL_UNSIGNED_SHORT};
        case TextureFormat::RGBA16_SNorm:
            return {GL_RGBA16_SNORM_EXT, GL_RGBA, GL_SHORT, GL_RGBA, GL_SHORT};
        case TextureFormat::RGBA8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::RGBA8_SRGB:
            return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Depth24:
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, 0};
        case TextureFormat::None:
            break;
    }
    // None gives all zeros, which name no storage format.
    return {};
}

GLenum DrainGLErrors() {
    GLenum first = glGetError();
    // Capped so that it ends even when glGetError keeps answering with an error, as it may once
    // the context is lost.
    if (first != GL_NO_ERROR) {
        // GL keeps one flag per error kind; a few reads empty them all.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
    }
    return first;
}

uint64_t CurrentContextGeneration() {
    GraphicsContext* ctx = GraphicsContext::Current();
    return ctx != nullptr ? ctx->generation() : 0;
}

}  // namespace Engine::detail
