#pragma once

// The one place the GLES 3 headers come in. Only engine/render and engine/platform include this file;
// public headers hold GL names as plain unsigned integers.
#include <GLES3/gl3.h>
// GLES 3 has no extension header of its own: EXT enums (norm16, render_snorm, ...) live in gl2ext.h.
#include <GLES2/gl2ext.h>

#include <cstdint>

#include "engine/render/TextureFormat.h"

namespace Engine::detail {

// How a TextureFormat maps to GL: storage, the upload format/type we use, and the glReadPixels pair we
// read it back with (the pair GLES 3 guarantees for that class of format).
struct GLFormat {
    GLenum internalFormat = 0;
    GLenum uploadFormat = 0;
    GLenum uploadType = 0;
    GLenum readFormat = 0;
    GLenum readType = 0;
};
GLFormat GLFormatOf(TextureFormat format);

// Drops pending GL errors; returns the first one (GL_NO_ERROR when there was none).
GLenum DrainGLErrors();

// The generation of the current graphics context (0 when none). GL objects remember the generation they
// were made in and only delete their names in that same context.
uint64_t CurrentContextGeneration();

}  // namespace Engine::detail
