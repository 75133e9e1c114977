#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/render/TextureFormat.h"

namespace Engine {

enum class FilterMode : uint8_t { Point, Bilinear };
enum class TextureWrapMode : uint8_t { Repeat, Clamp, Mirror };

// What Texture2D and RenderTexture share: a size, a format, how it is sampled, and its GL name.
// Integer formats are always sampled with Point filtering (GL cannot filter them).
class Texture {
public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    TextureFormat format() const { return _format; }
    // (1/width, 1/height, width, height), the layout of the *_TexelSize shader properties.
    glm::vec4 texelSize() const;

    FilterMode filterMode() const { return _filterMode; }
    void SetFilterMode(FilterMode mode);
    TextureWrapMode wrapMode() const { return _wrapMode; }
    void SetWrapMode(TextureWrapMode mode);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // The GL texture name, creating the GPU side first if it does not exist yet.
    virtual unsigned NativeHandle() = 0;

protected:
    Texture(int width, int height, TextureFormat format);

    // Creates the GL texture with immutable storage of the current size and format, and its sampler
    // state. Throws GraphicsError without a context or when the format cannot be stored.
    void CreateHandle();
    void DestroyHandle();
    bool HasHandle() const { return _handle != 0; }
    unsigned handle() const { return _handle; }
    void SetSize(int width, int height);
    void ApplySamplerState();

private:
    int _width;
    int _height;
    TextureFormat _format;
    FilterMode _filterMode = FilterMode::Bilinear;
    TextureWrapMode _wrapMode = TextureWrapMode::Repeat;
    std::string _name;
    unsigned _handle = 0;
    uint64_t _generation = 0;
};

}  // namespace Engine
