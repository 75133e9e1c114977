#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/math/Color.h"

namespace Engine {

class Texture;

// A shader property value. Colours are stored as vectors.
using ShaderPropertyValue = std::variant<float, int, glm::vec4, glm::mat4, Texture*>;

// A value as the type a shader uniform wants: a missing value (null) gives zero (identity for a matrix),
// a float and an int convert to each other, any other type gives nothing.
std::optional<float> AsFloat(const ShaderPropertyValue* v);
std::optional<int> AsInt(const ShaderPropertyValue* v);
std::optional<glm::vec4> AsVector(const ShaderPropertyValue* v);
std::optional<glm::mat4> AsMatrix(const ShaderPropertyValue* v);

// (property id, value) pairs: what a material sets, the global properties, and a draw's own values.
// Getters of a missing or differently typed property give zero (identity for matrices, null for
// textures); a float and an int convert to each other.
class MaterialPropertyBlock {
public:
    void Set(int id, ShaderPropertyValue value);
    const ShaderPropertyValue* Find(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    void Remove(int id);
    void Clear() { _values.clear(); }
    bool empty() const { return _values.empty(); }
    size_t size() const { return _values.size(); }
    // Whether both hold the same values, whatever their order, leaving out property `ignoredId`.
    bool SameValuesExcept(const MaterialPropertyBlock& other, int ignoredId) const;

    void SetFloat(int id, float v) { Set(id, v); }
    void SetInt(int id, int v) { Set(id, v); }
    void SetVector(int id, const glm::vec4& v) { Set(id, v); }
    void SetColor(int id, const Color& c) { Set(id, c.ToVec4()); }
    void SetMatrix(int id, const glm::mat4& m) { Set(id, m); }
    void SetTexture(int id, Texture* t) { Set(id, t); }

    float GetFloat(int id) const;
    int GetInt(int id) const;
    glm::vec4 GetVector(int id) const;
    Color GetColor(int id) const { return Color(GetVector(id)); }
    glm::mat4 GetMatrix(int id) const;
    Texture* GetTexture(int id) const;

private:
    std::vector<std::pair<int, ShaderPropertyValue>> _values;
};

}  // namespace Engine
