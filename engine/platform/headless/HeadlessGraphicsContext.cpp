/*
 * Builds a GLES 3 context with no window or surface, and an offscreen framebuffer that takes the
 * place of the default one. The constructor runs Open, then MakeFramebuffer, and closes EGL again
 * if either throws. Open checks for the platform and surfaceless extensions before relying on
 * them, so a missing one is reported by name. Resize replaces the framebuffer but keeps the
 * context. Teardown goes in reverse: render resources, framebuffer, context.
 */
#include "engine/platform/headless/HeadlessGraphicsContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/detail/GL.h"

namespace Engine {

namespace {

// Pads to at least four digits: 0x3001 gives "0x3001" and 5 gives "0x0005".
std::string Hex(EGLint code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(code));
    return buf;
}

// Matches whole words in a space-separated extension list, since one name can be the start of
// another: "EGL_EXT_platform" is not found in "EGL_EXT_platform_base". A null list, which
// eglQueryString returns on failure, counts as having nothing. The word must not be empty, as its
// length is the step of the search.
bool HasWord(const char* list, const char* word) {
    if (list == nullptr) {
        return false;
    }
    size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void Fail(const std::string& what) {
    throw GraphicsError("headless graphics: " + what);
}

}  // namespace

struct HeadlessGraphicsContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    std::string description;

    void Open() {
        // With no display this asks for the client extensions, which can be read before a display
        // is opened.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasWord(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            Fail("EGL has no EGL_MESA_platform_surfaceless (install libegl-mesa0 and libgl1-mesa-dri)");
        }
        // The function belongs to an extension, so it is looked up at run time instead of linked.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            Fail("eglGetPlatformDisplayEXT is missing (EGL_EXT_platform_base)");
        }
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
            Fail("cannot open the surfaceless EGL display (EGL error " + Hex(eglGetError()) + ")");
        }
        const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
        if (!HasWord(displayExtensions, "EGL_KHR_surfaceless_context")) {
            Fail("EGL display lacks EGL_KHR_surfaceless_context");
        }
        // eglCreateContext makes a context for the API bound on this thread, so the binding must
        // come before it.
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
            Fail("EGL cannot bind the OpenGL ES API (EGL error " + Hex(eglGetError()) + ")");
        }

        // A surface type of 0 lifts EGL's default demand for window support, which a surfaceless
        // configuration may not have.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        // A successful call can still match nothing, so the count is checked too. With
        // EGL_KHR_no_config_context the context can then be made without a configuration.
        if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
            configCount == 0) {
            if (!HasWord(displayExtensions, "EGL_KHR_no_config_context")) {
                Fail("EGL has no configuration for OpenGL ES 3 (EGL error " + Hex(eglGetError()) + ")");
            }
            config = EGL_NO_CONFIG_KHR;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                            EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT) {
            Fail("cannot create an OpenGL ES 3.0 context (EGL error " + Hex(eglGetError()) + ")");
        }
        // No surface is bound for drawing or reading, which EGL_KHR_surfaceless_context permits;
        // drawing goes to the framebuffer made later.
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
            Fail("cannot make the OpenGL ES context current (EGL error " + Hex(eglGetError()) + ")");
        }
        GLint glMajor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
        if (glMajor < 3) {
            Fail("the context is not OpenGL ES 3 or later");
        }
        // glGetString can return null, from which a std::string must not be built, hence the "?".
        auto str = [](GLenum e) {
            const auto* s = reinterpret_cast<const char*>(glGetString(e));
            return std::string(s != nullptr ? s : "?");
        };
        const char* vendor = eglQueryString(display, EGL_VENDOR);  // null on a driver that will not say
        description = "EGL " + std::to_string(major) + "." + std::to_string(minor) + " " +
                      (vendor != nullptr ? vendor : "?") + ", " + str(GL_VERSION) + ", " + str(GL_RENDERER);
    }

    void MakeFramebuffer(int w, int h) {
        // Frees the previous set first, so a resize does not leak it. On the first call the names
        // are 0 and nothing is freed.
        DeleteFramebuffer();
        width = w;
        height = h;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &framebuffer);
        // Stays bound on return: the attachments, the completeness check and the clears below all
        // act on the bound framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Fail("the offscreen default framebuffer " + std::to_string(w) + "x" + std::to_string(h) +
                 " is incomplete");
        }
        // New renderbuffer storage has undefined content, so it is set to opaque black and the
        // farthest depth before anything can read it.
        const GLfloat black[4] = {0, 0, 0, 1};
        glClearBufferfv(GL_COLOR, 0, black);
        const GLfloat far = 1.0f;
        glClearBufferfv(GL_DEPTH, 0, &far);
    }

    void DeleteFramebuffer() {
        if (framebuffer != 0) {
            glDeleteFramebuffers(1, &framebuffer);
        }
        if (color != 0) {
            glDeleteRenderbuffers(1, &color);
        }
        if (depth != 0) {
            glDeleteRenderbuffers(1, &depth);
        }
        // With the names back at 0, a second call deletes nothing.
        framebuffer = color = depth = 0;
    }

    // Works after an Open that stopped at any stage, and when called twice: with no display it
    // returns at once, and a context that was never made is skipped.
    void Close() {
        if (display == EGL_NO_DISPLAY) {
            return;
        }
        if (context != EGL_NO_CONTEXT) {
            // EGL only marks a context for deletion while it is current, so it is unbound first.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
            context = EGL_NO_CONTEXT;
        }
        // No eglTerminate: on Mesa it unloads the driver and with it the libraries the driver pulled in,
        // whose still-referenced allocations then show up as leaks (LeakSanitizer). The display is a
        // per-process singleton that eglInitialize hands back to the next context anyway.
        eglReleaseThread();
        display = EGL_NO_DISPLAY;
    }
};

HeadlessGraphicsContext::HeadlessGraphicsContext(int width, int height) : _impl(std::make_unique<Impl>()) {
    if (width <= 0 || height <= 0) {
        throw GraphicsError("headless graphics: size must be positive, got " + std::to_string(width) + "x" +
                            std::to_string(height));
    }
    // The destructor does not run when the constructor throws, so EGL is closed here before the
    // error travels on.
    try {
        _impl->Open();
        MarkCurrent();
        _impl->MakeFramebuffer(width, height);
        Camera::SetScreenSize(width, height);
    } catch (...) {
        _impl->Close();
        throw;
    }
}

HeadlessGraphicsContext::~HeadlessGraphicsContext() {
    if (_impl->context != EGL_NO_CONTEXT) {
        // Another context may have been made current since, and GL deletions act on the current
        // one.
        MakeCurrent();
        ReleaseRenderResources();
        _impl->DeleteFramebuffer();
    }
    _impl->Close();
}

void HeadlessGraphicsContext::MakeCurrent() {
    if (eglMakeCurrent(_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, _impl->context) != EGL_TRUE) {
        throw GraphicsError("headless graphics: cannot make the context current (EGL error " +
                            Hex(eglGetError()) + ")");
    }
    MarkCurrent();
}

glm::ivec2 HeadlessGraphicsContext::DefaultFramebufferSize() const {
    return {_impl->width, _impl->height};
}
unsigned HeadlessGraphicsContext::DefaultFramebuffer() const {
    return _impl->framebuffer;
}

void HeadlessGraphicsContext::Resize(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw GraphicsError("headless graphics: size must be positive, got " + std::to_string(width) + "x" +
                            std::to_string(height));
    }
    // The old framebuffer's names mean something only in this context, so it is made current
    // before they are deleted and replaced.
    MakeCurrent();
    _impl->MakeFramebuffer(width, height);
    Camera::SetScreenSize(width, height);
}

const std::string& HeadlessGraphicsContext::description() const {
    return _impl->description;
}

}  // namespace Engine
