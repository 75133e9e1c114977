#pragma once

#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Color.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Shader.h"

namespace Engine {

class Texture;

// A shader plus the property values it draws with, stored as (id, value) pairs and sent at draw time.
// A property the material does not set falls back to the global value of that name. Changing the shader
// keeps the values. Textures are not owned.
class Material {
public:
    // A shader with a main colour starts white, as artists expect: an untouched material shows its
    // texture as it is instead of drawing transparent black.
    explicit Material(Shader& shader) : _shader(&shader) {
        if (shader.HasProperty(ColorId())) {
            SetColor(ColorId(), Color::White());
        }
    }

    Shader& shader() const { return *_shader; }
    void SetShader(Shader& shader) { _shader = &shader; }
    int passCount() const { return _shader->passCount(); }

    void SetFloat(int id, float value) { _properties.SetFloat(id, value); }
    void SetInt(int id, int value) { _properties.SetInt(id, value); }
    void SetVector(int id, const glm::vec4& value) { _properties.SetVector(id, value); }
    void SetColor(int id, const Color& value) { _properties.SetColor(id, value); }
    void SetMatrix(int id, const glm::mat4& value) { _properties.SetMatrix(id, value); }
    void SetTexture(int id, Texture* texture) { _properties.SetTexture(id, texture); }

    float GetFloat(int id) const { return _properties.GetFloat(id); }
    int GetInt(int id) const { return _properties.GetInt(id); }
    glm::vec4 GetVector(int id) const { return _properties.GetVector(id); }
    Color GetColor(int id) const { return _properties.GetColor(id); }
    glm::mat4 GetMatrix(int id) const { return _properties.GetMatrix(id); }
    Texture* GetTexture(int id) const { return _properties.GetTexture(id); }

    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetInt(std::string_view name, int value) { SetInt(Shader::PropertyToID(name), value); }
    void SetVector(std::string_view name, const glm::vec4& v) { SetVector(Shader::PropertyToID(name), v); }
    void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
    void SetMatrix(std::string_view name, const glm::mat4& m) { SetMatrix(Shader::PropertyToID(name), m); }
    void SetTexture(std::string_view name, Texture* t) { SetTexture(Shader::PropertyToID(name), t); }
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
    glm::vec4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    glm::mat4 GetMatrix(std::string_view name) const { return GetMatrix(Shader::PropertyToID(name)); }
    Texture* GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }

    // Whether the shader uses the property (see Shader::HasProperty).
    bool HasProperty(int id) const { return _shader->HasProperty(id); }
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
    // Whether this material sets the property itself.
    bool IsSet(int id) const { return _properties.Has(id); }

    // "_Color" and "_MainTex".
    Color color() const { return GetColor(ColorId()); }
    void SetColor(const Color& c) { SetColor(ColorId(), c); }
    Texture* mainTexture() const { return GetTexture(MainTexId()); }
    void SetMainTexture(Texture* t) { SetTexture(MainTexId(), t); }

    const MaterialPropertyBlock& properties() const { return _properties; }

    static int ColorId();
    static int MainTexId();

private:
    Shader* _shader;
    MaterialPropertyBlock _properties;
};

}  // namespace Engine
