/*
 * Keeps a name-keyed library of compiled shaders, a table turning property names into integer ids,
 * and one block of global property values. A lookup that misses the library resolves the name to a
 * file under the search path, reads it, parses it into passes and builds one GPU program per pass
 * from prelude, common text and stage code. Read and compile failures leave as ShaderError. The
 * library, ids and globals are process-wide state, so the search path has to be set before the
 * first lookup that misses.
 */
#include "engine/render/Shader.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "engine/core/ContainedPath.h"
#include "engine/core/JsonFile.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ShaderError.h"
#include "engine/render/ShaderSource.h"
#include "engine/render/detail/ContextResources.h"
#include "engine/render/detail/GpuProgram.h"

namespace Engine {

namespace {

// Lets the id table be searched with a string_view without building a std::string; the map needs
// both this tag and the transparent std::equal_to<> for that.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Property ids start at 1, so a zero-initialised id never names a real property by accident. Function
// statics: game code resolves its ids in static initialisers, before this file's globals would exist.
struct PropertyRegistry {
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids;
    // Indexed by id. The empty entry in slot 0 makes the first real name land at index 1, and
    // doubles as the answer for unknown ids.
    std::vector<std::string> names{""};
};
PropertyRegistry& Registry() {
    static PropertyRegistry registry;
    return registry;
}
MaterialPropertyBlock& Globals() {
    static MaterialPropertyBlock globals;
    return globals;
}
std::filesystem::path g_searchPath;
// Holds shaders by pointer, so references handed out by Find stay good while other entries are
// added.
std::map<std::string, std::unique_ptr<Shader>, std::less<>> g_library;

// Has to come first in every stage: GLSL accepts #version only ahead of all other code.
constexpr const char* CommonPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp usampler2D;\n"
    "precision highp isampler2D;\n";

// The Blit geometry: vertices 0..2 with pd_BlitRect = (0, 0, 2, 2) are one triangle over the whole
// target; vertices 0..3 as a strip with a rectangle are that rectangle's quad. uv is 0..1 over the target.
constexpr const char* VertexPrelude =
    "#define PD_VERTEX 1\n"
    "uniform vec4 pd_BlitRect;\n"
    "vec4 pd_BlitVertex(out vec2 uv) {\n"
    "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
    "    uv = mix(pd_BlitRect.xy, pd_BlitRect.zw, corner);\n"
    "    return vec4(uv * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// The common text is compiled into both stages, so this define and PD_VERTEX are how it can tell
// them apart.
constexpr const char* FragmentPrelude = "#define PD_FRAGMENT 1\n";

// Joins preludes, common text and stage code in that order, so stage code can use what the earlier
// parts declare. Each #line numbers the line after it: with firstLine 12, an error in the first
// line of that text is reported at 12, however long the preludes are.
std::string StageSource(const char* stagePrelude, const ShaderCode& common, const ShaderCode& code) {
    std::string s = CommonPrelude;
    s += stagePrelude;
    if (common.given()) {
        s += "#line " + std::to_string(common.firstLine) + "\n";
        s += common.text;
    }
    s += "#line " + std::to_string(code.firstLine) + "\n";
    s += code.text;
    return s;
}

// "<where>: <what failed>: <the driver's first line>" on one line, then the driver's whole log below it,
// indented: whoever prints the message shows the fault first.
std::string CompileFailure(const std::string& where, std::string_view failure) {
    // With no newline the whole message is the head, and it is returned below without a log.
    const size_t newline = failure.find('\n');
    std::string_view head = failure.substr(0, newline);
    if (head.ends_with(':')) {
        head.remove_suffix(1);
    }
    std::string line = where + ": " + std::string(head);
    if (newline == failure.npos) {
        return line;
    }
    std::string log;
    std::string first;
    std::string_view rest = failure.substr(newline + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view logLine = rest.substr(0, end);
        rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
        // Trims carriage returns and trailing spaces, so a line holding nothing else counts as
        // empty and is dropped.
        while (!logLine.empty() && (logLine.back() == '\r' || logLine.back() == ' ')) {
            logLine.remove_suffix(1);
        }
        if (logLine.empty()) {
            continue;
        }
        if (first.empty()) {
            first = logLine;
        }
        log += "\n  " + std::string(logLine);
    }
    if (!first.empty()) {
        // For "compile failed:\n0:12: bad" at "a.shader: pass 0" this gives "a.shader: pass 0:
        // compile failed: 0:12: bad", and the indented log repeats the driver's line below.
        line += ": " + first;
    }
    return line + log;
}

}  // namespace

namespace detail {
// Destroys every library shader, so references obtained from Find end here. Property ids are left
// alone: code that resolved one earlier can go on using it.
void ReleaseShaderLibrary() {
    g_library.clear();
    Globals().Clear();
}
}  // namespace detail

Shader::Shader(std::string name, std::filesystem::path file, std::vector<ShaderPass> passes)
    : _name(std::move(name)), _file(std::move(file)), _passes(std::move(passes)) {}

Shader::~Shader() = default;

void Shader::SetSearchPath(std::filesystem::path directory) {
    // Affects only later misses; shaders already in the library keep being returned from there.
    g_searchPath = std::move(directory);
}
const std::filesystem::path& Shader::searchPath() {
    return g_searchPath;
}

Shader& Shader::Find(std::string_view name) {
    if (auto it = g_library.find(name); it != g_library.end()) {
        return *it->second;
    }
    if (g_searchPath.empty()) {
        throw ShaderError("shader '" + std::string(name) + "': no search path set (Shader::SetSearchPath)");
    }
    // Names come from code and render assets: keep them inside the shaders folder.
    const ContainedPath file = ResolveInside(g_searchPath, std::string(name) + ".shader");
    if (!file) {
        throw ShaderError("shader '" + std::string(name) + "': " + file.path.string() + " " + file.refusal);
    }
    // If this throws, nothing has been stored, so the next Find of the name tries the file again.
    std::unique_ptr<Shader> shader = LoadFile(file.path, std::string(name));
    Shader& ref = *shader;
    g_library.emplace(std::string(name), std::move(shader));
    return ref;
}

void Shader::ReleaseCompiler() {
    if (detail::CurrentContextGeneration() != 0) {
        glReleaseShaderCompiler();
    }
}

std::unique_ptr<Shader> Shader::LoadFile(const std::filesystem::path& file, std::string name) {
    std::string text;
    try {
        text = JsonFile::ReadBytes(file);
    } catch (const JsonFileError& e) {
        throw ShaderError("shader file " + std::string(e.what()));
    }
    if (name.empty()) {
        // A file "shaders/Blit.shader" is named "Blit".
        name = file.stem().string();
    }
    return Compile(text, std::move(name), file);
}

// Builds the passes in source order, so a pass index is its position in the file. One failing pass
// fails the whole shader, and the programs already built are freed as the exception leaves.
std::unique_ptr<Shader> Shader::Compile(std::string_view text, std::string name,
                                        const std::filesystem::path& file) {
    ShaderSource source = ShaderSource::Parse(text, file.string());
    std::vector<ShaderPass> passes;
    passes.reserve(source.passes.size());
    for (size_t i = 0; i < source.passes.size(); ++i) {
        ShaderPassSource& p = source.passes[i];
        std::unique_ptr<detail::GpuProgram> program;
        try {
            program =
                std::make_unique<detail::GpuProgram>(StageSource(VertexPrelude, source.common, p.vertex),
                                                     StageSource(FragmentPrelude, source.common, p.fragment));
        } catch (const ShaderError& e) {
            // Unnamed passes are labelled by index, counted from 0. The name is still intact here
            // because it is moved out only after the program has been built.
            std::string label = p.name.empty() ? "pass " + std::to_string(i) : "pass '" + p.name + "'";
            throw ShaderError(CompileFailure(file.string() + ": " + label, e.what()));
        }
        passes.emplace_back(std::move(p.name), std::move(p.tags), p.state, std::move(program));
    }
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<Shader>(new Shader(std::move(name), file, std::move(passes)));
}

int Shader::PropertyToID(std::string_view name) {
    PropertyRegistry& r = Registry();
    if (auto it = r.ids.find(name); it != r.ids.end()) {
        return it->second;
    }
    // Taken before the name is appended, so the id equals the index the name is about to get.
    int id = static_cast<int>(r.names.size());
    r.names.emplace_back(name);
    r.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    PropertyRegistry& r = Registry();
    if (id <= 0 || id >= static_cast<int>(r.names.size())) {
        return r.names[0];
    }
    return r.names[static_cast<size_t>(id)];
}

void Shader::SetGlobalTexture(int id, Texture* texture) {
    Globals().SetTexture(id, texture);
}
void Shader::SetGlobalFloat(int id, float value) {
    Globals().SetFloat(id, value);
}
void Shader::SetGlobalInt(int id, int value) {
    Globals().SetInt(id, value);
}
void Shader::SetGlobalVector(int id, const glm::vec4& value) {
    Globals().SetVector(id, value);
}
void Shader::SetGlobalColor(int id, const Color& value) {
    Globals().SetColor(id, value);
}
void Shader::SetGlobalMatrix(int id, const glm::mat4& value) {
    Globals().SetMatrix(id, value);
}
void Shader::ClearGlobalProperties() {
    Globals().Clear();
}
const MaterialPropertyBlock& Shader::globalProperties() {
    return Globals();
}

// The first match wins when several passes share a name.
int Shader::FindPass(std::string_view passName) const {
    for (size_t i = 0; i < _passes.size(); ++i) {
        if (_passes[i].name() == passName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Shader::HasProperty(int id) const {
    for (const ShaderPass& p : _passes) {
        if (p.program().Declares(id)) {
            return true;
        }
    }
    return false;
}

}  // namespace Engine
