/*
 * Finds out what the current GL context can do with each texture format by trying it, not by
 * trusting a table. A query goes through SupportsFormat to Answer, which runs a small probe the
 * first time and then serves the stored result. The probes create tiny textures, clear or draw
 * into them and, where pixels can be read, compare these with values worked out beforehand.
 * Answers, probe programs and the extension list share one state tied to the context generation,
 * and State replaces it when that number changes. A graphics context must be current before a
 * query, and a query that has to probe changes GL bindings and draw state.
 */
#include "engine/render/GraphicsDevice.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

#include "engine/render/GraphicsError.h"
#include "engine/render/ShaderError.h"
#include "engine/render/detail/ContextResources.h"
#include "engine/render/detail/GL.h"
#include "engine/render/detail/GpuProgram.h"
#include "engine/render/detail/Readback.h"

namespace Engine {

namespace {

using detail::GLFormat;
using detail::GpuProgram;

// SupportsFormat walks this list to split a mask into single flags, so a usage absent from it
// would go untested.
constexpr FormatUsage Usages[] = {FormatUsage::Render, FormatUsage::ReadBack, FormatUsage::Sample,
                                  FormatUsage::Blend};

// Gives the column of a usage in DeviceState::answers, which has four per format. It takes one
// flag at a time: a combined mask matches no case and yields -1, which is no valid column.
int UsageIndex(FormatUsage u) {
    switch (u) {
        case FormatUsage::Render:
            return 0;
        case FormatUsage::ReadBack:
            return 1;
        case FormatUsage::Sample:
            return 2;
        case FormatUsage::Blend:
            return 3;
        default:
            return -1;
    }
}

// The probes draw with these (GLSL kept here, not in assets: they must work before any asset path is
// known, and they test the context, not a game shader).
constexpr const char* ProbeVertex = R"(#version 300 es
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
})";
constexpr const char* ProbeColor = R"(#version 300 es
precision highp float;
uniform vec4 u_color;
out vec4 o;
void main() { o = u_color; })";
// In a texture two texels wide the centres lie at x 0.25 and 0.75, so x 0.5 is halfway and linear
// filtering weighs both equally.
constexpr const char* ProbeSampleFloat = R"(#version 300 es
precision highp float;
uniform highp sampler2D u_tex;
out vec4 o;
void main() { o = texture(u_tex, vec2(0.5, 0.5)); })";
// Reads x 0.75, the centre of the second texel. Dividing by 255 lets an RGBA8 target carry the
// integer: 5 becomes 5/255 and is stored as byte 5.
constexpr const char* ProbeSampleUInt = R"(#version 300 es
precision highp float;
uniform highp usampler2D u_tex;
out vec4 o;
void main() { o = vec4(texture(u_tex, vec2(0.75, 0.5))) / 255.0; })";
constexpr const char* ProbeSampleInt = R"(#version 300 es
precision highp float;
uniform highp isampler2D u_tex;
out vec4 o;
void main() { o = vec4(texture(u_tex, vec2(0.75, 0.5))) / 255.0; })";

struct DeviceState {
    uint64_t generation = 0;
    // Indexed by format * 4 + UsageIndex. An empty optional means not probed yet, which differs
    // from a stored false.
    std::array<std::optional<bool>, TextureFormatCount * 4> answers{};
    std::optional<std::unordered_set<std::string>> extensions;
    std::unique_ptr<GpuProgram> color, sampleFloat, sampleUInt, sampleInt;
};
DeviceState g_state;

// The way in to g_state for the public queries. Generation 0 means no context is current and
// throws; a new generation discards everything learned so far, because programs and answers belong
// to the context they were made in.
DeviceState& State() {
    uint64_t gen = detail::CurrentContextGeneration();
    if (gen == 0) {
        throw GraphicsError("GraphicsDevice: no graphics context is current");
    }
    if (g_state.generation != gen) {
        g_state = DeviceState{};
        g_state.generation = gen;
    }
    return g_state;
}

// Builds the probe program on first use and keeps it in the given slot for the life of the state.
// A slot must always be paired with the same fragment source, since a filled slot ignores the
// argument.
GpuProgram& Program(std::unique_ptr<GpuProgram>& slot, const char* fragment) {
    if (!slot) {
        slot = std::make_unique<GpuProgram>(ProbeVertex, fragment);
    }
    return *slot;
}

// A GL texture and framebuffer made for one probe and gone after it.
struct ProbeTarget {
    // Zero means not created, which is what the destructor tests, so a probe may return at any
    // step. Keep these objects as uncopied locals: each copy would delete the same GL names.
    GLuint texture = 0;
    GLuint framebuffer = 0;
    ~ProbeTarget() {
        if (framebuffer != 0) {
            glDeleteFramebuffers(1, &framebuffer);
        }
        if (texture != 0) {
            glDeleteTextures(1, &texture);
        }
    }
    // Allocates one immutable mip level and leaves the texture bound to GL_TEXTURE_2D, which the
    // upload and filter calls rely on. Errors are drained beforehand so that an older one is not
    // taken for a refusal of this format.
    bool Store(TextureFormat format, int w, int h) {
        GLFormat gl = detail::GLFormatOf(format);
        if (gl.internalFormat == 0) {
            return false;
        }
        detail::DrainGLErrors();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, gl.internalFormat, w, h);
        return detail::DrainGLErrors() == GL_NO_ERROR;
    }
    // Needs a successful Store first, and leaves the framebuffer bound for the clears and draws
    // that follow.
    bool Attach(TextureFormat format) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLenum point = format == TextureFormat::Depth24 ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, 0);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The drain stands first in the condition so that it runs even when the framebuffer is
        // incomplete; otherwise short-circuiting would leave errors queued.
        return detail::DrainGLErrors() == GL_NO_ERROR && complete;
    }
};

// Call this before clearing or drawing in a probe: scissor and colour mask also limit
// glClearBuffer, so settings left by earlier drawing could spoil the result. No vertex array is
// needed because the vertex shader works from gl_VertexID alone.
void NeutralState(int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, w, h);
    glBindVertexArray(0);
}

float SrgbEncode(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// The value a pixel of the format reads back as after writing `v` (sRGB stores encoded values).
Color Stored(TextureFormat format, const Color& v) {
    // Alpha has no sRGB curve, so it is passed through unchanged.
    if (IsSrgbFormat(format)) {
        return {SrgbEncode(v.r), SrgbEncode(v.g), SrgbEncode(v.b), v.a};
    }
    // Channels that the format lacks read back as 0 for green and blue and 1 for alpha.
    if (format == TextureFormat::R8) {
        return {v.r, 0.0f, 0.0f, 1.0f};
    }
    return v;
}

// Largest accepted difference per channel. Integer formats share the small float value, which
// amounts to an exact match since whole numbers differ by at least 1. The 8-bit normalized formats
// get 2.5 steps of 1/255 for rounding.
float Tolerance(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA32F:
        case TextureFormat::RGBA16F:
        case TextureFormat::RGBA32UI:
        case TextureFormat::RGBA32I:
        case TextureFormat::RGBA8UI:
        case TextureFormat::RGBA8I:
            return 1e-3f;
        case TextureFormat::RGBA16_UNorm:
        case TextureFormat::RGBA16_SNorm:
            return 2e-3f;
        default:
            return 2.5f / 255.0f;
    }
}

// A NaN in either colour makes the result false, because comparisons with NaN fail.
bool Near(const Color& a, const Color& b, float tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

// Clears the bound framebuffer's colour attachment to `c` (raw values for integer formats).
void ClearColor(TextureFormat format, const Color& c) {
    // The clear call must match the attachment's component type; GL leaves the result undefined
    // when a float clear is used on an integer buffer.
    if (KindOf(format) == FormatKind::UInt) {
        GLuint v[4] = {static_cast<GLuint>(c.r), static_cast<GLuint>(c.g), static_cast<GLuint>(c.b),
                       static_cast<GLuint>(c.a)};
        glClearBufferuiv(GL_COLOR, 0, v);
    } else if (KindOf(format) == FormatKind::SInt) {
        GLint v[4] = {static_cast<GLint>(c.r), static_cast<GLint>(c.g), static_cast<GLint>(c.b),
                      static_cast<GLint>(c.a)};
        glClearBufferiv(GL_COLOR, 0, v);
    } else {
        GLfloat v[4] = {c.r, c.g, c.b, c.a};
        glClearBufferfv(GL_COLOR, 0, v);
    }
}

// Non-negative for SNorm too: llvmpipe (Mesa 22) clamps clears and draws into RGBA16_SNorm at 0, which is
// a limit of that format there, not of reading it back.
Color ProbeValue(TextureFormat format) {
    // All four channels differ, so swapped or missing channels fail the comparison in
    // ProbeReadBack. The negative signed values also show whether the sign survives.
    switch (KindOf(format)) {
        case FormatKind::UInt:
            return {1, 2, 3, 4};
        case FormatKind::SInt:
            return {-1, 2, -3, 4};
        default:
            return {0.25f, 0.5f, 0.75f, 1.0f};
    }
}

// Passes when the format can be attached and cleared without a GL error. It reads nothing, so a
// format that renders but cannot be read still counts as renderable. For depth, a complete
// framebuffer is enough, as there is no colour to clear.
bool ProbeRender(TextureFormat format) {
    ProbeTarget t;
    if (!t.Store(format, 4, 4) || !t.Attach(format)) {
        return false;
    }
    if (format == TextureFormat::Depth24) {
        return true;
    }
    NeutralState(4, 4);
    ClearColor(format, ProbeValue(format));
    return detail::DrainGLErrors() == GL_NO_ERROR;
}

// Clears a 4 x 4 target to a known colour, reads the inner 2 x 2 pixels and requires each to match
// what the format should hold. With RGBA8, 0.25 is stored as 64/255, about 0.251, well within
// tolerance.
bool ProbeReadBack(TextureFormat format) {
    if (format == TextureFormat::Depth24) {
        return false;  // GLES 3 reads colour buffers only
    }
    ProbeTarget t;
    if (!t.Store(format, 4, 4) || !t.Attach(format)) {
        return false;
    }
    NeutralState(4, 4);
    Color value = ProbeValue(format);
    ClearColor(format, value);
    std::vector<Color> px;
    if (!detail::ReadFramebuffer(t.framebuffer, format, {1, 1, 2, 2}, px) || px.size() != 4) {
        return false;
    }
    Color expected = Stored(format, value);
    for (const Color& p : px) {
        if (!Near(p, expected, Tolerance(format))) {
            return false;
        }
    }
    return true;
}

// Two texels: bilinear sampling between them must give their average; integer formats are point sampled.
bool UploadProbeTexels(TextureFormat format) {
    GLFormat gl = detail::GLFormatOf(format);
    detail::DrainGLErrors();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL receives a bare pointer, so the array in each case must have the element type that
    // gl.uploadType names.
    auto upload = [&](const auto* data) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, gl.uploadFormat, gl.uploadType, data);
    };
    switch (format) {
        case TextureFormat::RGBA32F:
        case TextureFormat::RGBA16F: {
            // The texels are (0, 1, 0, 1) and (1, 0, 1, 1), averaging to (0.5, 0.5, 0.5, 1). Point
            // sampling would return 0 or 1 in the colour channels and fail. The normalized cases
            // below encode the same two colours.
            const float d[8] = {0, 1, 0, 1, 1, 0, 1, 1};
            upload(d);
            break;
        }
        case TextureFormat::RGBA16_UNorm: {
            const uint16_t d[8] = {0, 65535, 0, 65535, 65535, 0, 65535, 65535};
            upload(d);
            break;
        }
        case TextureFormat::RGBA16_SNorm: {
            const int16_t d[8] = {0, 32767, 0, 32767, 32767, 0, 32767, 32767};
            upload(d);
            break;
        }
        case TextureFormat::RGBA8:
        case TextureFormat::RGBA8_SRGB: {
            // sRGB decoding leaves 0 and 255 at 0 and 1, so both formats share the expected
            // average of 0.5, provided that decoding comes before filtering.
            const uint8_t d[8] = {0, 255, 0, 255, 255, 0, 255, 255};
            upload(d);
            break;
        }
        case TextureFormat::R8: {
            const uint8_t d[2] = {0, 255};
            upload(d);
            break;
        }
        case TextureFormat::RGBA32UI: {
            // The shader picks the second texel, so 5, 6, 7, 8 is the expected result for each
            // integer format.
            const uint32_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            upload(d);
            break;
        }
        case TextureFormat::RGBA8UI: {
            const uint8_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            upload(d);
            break;
        }
        case TextureFormat::RGBA32I: {
            const int32_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            upload(d);
            break;
        }
        case TextureFormat::RGBA8I: {
            const int8_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            upload(d);
            break;
        }
        default:
            return false;
    }
    return detail::DrainGLErrors() == GL_NO_ERROR;
}

// Draws the two-texel source into a 1 x 1 RGBA8 target and checks that pixel. The format under
// test is only sampled here, so the answer does not depend on its being renderable or readable.
bool ProbeSample(DeviceState& s, TextureFormat format) {
    ProbeTarget source;
    if (!source.Store(format, 2, 1)) {
        return false;
    }
    if (format == TextureFormat::Depth24) {
        return true;  // depth textures exist in GLES 3 and are sampled with point filtering
    }
    if (!UploadProbeTexels(format)) {
        return false;
    }
    bool integer = IsIntegerFormat(format);
    // Integer textures cannot be filtered; with GL_LINEAR they would be incomplete and would not
    // return their texels.
    GLint filter = integer ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Storing this target rebinds GL_TEXTURE_2D, so the upload and filter settings of the source
    // must come before it, and the source has to be bound again for the draw.
    ProbeTarget out;
    if (!out.Store(TextureFormat::RGBA8, 1, 1) || !out.Attach(TextureFormat::RGBA8)) {
        return false;
    }
    const char* fragment = KindOf(format) == FormatKind::UInt   ? ProbeSampleUInt
                           : KindOf(format) == FormatKind::SInt ? ProbeSampleInt
                                                                : ProbeSampleFloat;
    std::unique_ptr<GpuProgram>& slot = KindOf(format) == FormatKind::UInt   ? s.sampleUInt
                                        : KindOf(format) == FormatKind::SInt ? s.sampleInt
                                                                             : s.sampleFloat;
    GpuProgram& program = Program(slot, fragment);
    NeutralState(1, 1);
    glUseProgram(program.id());
    // The sampler uniform is not set here; GL starts samplers at 0, hence unit 0.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.texture);
    // Vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one triangle that covers the
    // whole target without any buffer.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    std::vector<Color32> px;
    if (detail::DrainGLErrors() != GL_NO_ERROR ||
        !detail::ReadFramebuffer32(out.framebuffer, TextureFormat::RGBA8, {0, 0, 1, 1}, px) ||
        px.size() != 1) {
        return false;
    }
    Color got = px[0].ToColor();
    Color expected = integer                       ? Color(5 / 255.0f, 6 / 255.0f, 7 / 255.0f, 8 / 255.0f)
                     : format == TextureFormat::R8 ? Color(0.5f, 0.0f, 0.0f, 1.0f)
                                                   : Color(0.5f, 0.5f, 0.5f, 1.0f);
    // Half a byte step accepts only the exact integer, while three steps allow for 0.5 landing on
    // 127 or 128 and for filter precision.
    return Near(got, expected, (integer ? 0.5f : 3.0f) / 255.0f);
}

// Adds the same colour twice and checks for the sum. When readBack is false the pixels cannot be
// inspected, so success then means only that GL raised no error.
bool ProbeBlend(DeviceState& s, TextureFormat format, bool readBack) {
    if (IsIntegerFormat(format) || format == TextureFormat::Depth24) {
        return false;  // GL never blends integer attachments
    }
    // Blending 32-bit float attachments is an extension in GLES 3, so without it no draw is tried.
    if (format == TextureFormat::RGBA32F && !GraphicsDevice::HasExtension("GL_EXT_float_blend")) {
        return false;
    }
    ProbeTarget t;
    if (!t.Store(format, 4, 4) || !t.Attach(format)) {
        return false;
    }
    GpuProgram& program = Program(s.color, ProbeColor);
    NeutralState(4, 4);
    ClearColor(format, Color::Clear());
    // Twice this stays below 1 in every channel, so clamping cannot hide a wrong sum.
    const Color add(0.25f, 0.125f, 0.375f, 0.25f);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(program.id());
    glUniform4f(glGetUniformLocation(program.id(), "u_color"), add.r, add.g, add.b, add.a);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    glDisable(GL_BLEND);
    if (detail::DrainGLErrors() != GL_NO_ERROR) {
        return false;
    }
    if (!readBack) {
        return true;  // no way to look; GL accepted the blended draws
    }
    std::vector<Color> px;
    if (!detail::ReadFramebuffer(t.framebuffer, format, {0, 0, 4, 4}, px) || px.empty()) {
        return false;
    }
    Color expected = Stored(format, {0.5f, 0.25f, 0.75f, 0.5f});
    // In red, 0.25 + 0.25 gives 0.5; without blending the second draw would overwrite the first
    // and leave 0.25. Index 5 is pixel (1, 1) of the 4 x 4 block. The tolerance is doubled because
    // two draws can each round.
    return Near(px[5], expected, Tolerance(format) * 2.0f);
}

// Looks up or computes one answer; usage must be a single flag. ReadBack and Blend first ask for
// Render through this same function, so prerequisites are cached too, and the recursion ends there
// because Render asks for nothing else.
bool Answer(DeviceState& s, TextureFormat format, FormatUsage usage) {
    int index = static_cast<int>(format) * 4 + UsageIndex(usage);
    std::optional<bool>& slot = s.answers[static_cast<size_t>(index)];
    if (slot) {
        return *slot;
    }
    bool result = false;
    if (format != TextureFormat::None) {
        switch (usage) {
            case FormatUsage::Render:
                result = ProbeRender(format);
                break;
            case FormatUsage::ReadBack:
                result = Answer(s, format, FormatUsage::Render) && ProbeReadBack(format);
                break;
            case FormatUsage::Sample:
                result = ProbeSample(s, format);
                break;
            case FormatUsage::Blend:
                result = Answer(s, format, FormatUsage::Render) &&
                         ProbeBlend(s, format, Answer(s, format, FormatUsage::ReadBack));
                break;
            default:
                break;
        }
    }
    // Runs after each fresh probe, passed or failed, and leaves the default framebuffer bound, not
    // the one the caller had. A cached answer returns earlier and touches no GL state.
    detail::DrainGLErrors();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Failures are stored as well, so an unsupported format is not probed again under the same
    // state.
    slot = result;
    return result;
}

}  // namespace

namespace detail {
// Also drops the extension list and probe programs. The generation returns to 0, so the next query
// under a live context starts afresh.
void ForgetFormatSupport() {
    g_state = DeviceState{};
}
}  // namespace detail

// True only if every listed usage in the mask holds; it stops at the first that does not. An empty
// mask is true for any format but None. Throws GraphicsError when no context is current.
bool GraphicsDevice::SupportsFormat(TextureFormat format, FormatUsage usages) {
    DeviceState& s = State();
    for (FormatUsage u : Usages) {
        if (HasUsage(usages, u) && !Answer(s, format, u)) {
            return false;
        }
    }
    return format != TextureFormat::None;
}

// List formats in order of preference: the first that passes wins and later ones are not probed.
// An empty list, or one with no match, gives None.
TextureFormat GraphicsDevice::FirstSupported(std::span<const TextureFormat> formats, FormatUsage usages) {
    for (TextureFormat f : formats) {
        if (SupportsFormat(f, usages)) {
            return f;
        }
    }
    return TextureFormat::None;
}

std::string GraphicsDevice::Describe() {
    // Called just for its check, so that a missing context throws before glGetString is reached.
    State();
    auto str = [](GLenum e) {
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s != nullptr ? s : "?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

// Matches whole names exactly, not prefixes. The list is read once per state and kept as a set for
// later lookups.
bool GraphicsDevice::HasExtension(const char* name) {
    DeviceState& s = State();
    if (!s.extensions) {
        // Created before the loop so that a context reporting no extensions still counts as read.
        s.extensions.emplace();
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* ext =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (ext != nullptr) {
                s.extensions->insert(ext);
            }
        }
    }
    return s.extensions->count(name) > 0;
}

}  // namespace Engine
