/*
 * Keeps shader property values in an unsorted vector of id and value pairs that is searched from
 * the front on each lookup. Set gives an id at most one entry, so Find can stop at its first
 * match. The numeric getters pass what Find returns, null included, through the As functions,
 * which separate a missing value (a default) from a wrong type (nothing); the getters then fold
 * both into the same default.
 */
#include "engine/render/MaterialPropertyBlock.h"

#include <algorithm>

namespace Engine {

void MaterialPropertyBlock::Set(int id, ShaderPropertyValue value) {
    for (auto& [key, v] : _values) {
        if (key == id) {
            // Replaces the whole variant, so a property may change type here, say from float to
            // texture.
            v = std::move(value);
            return;
        }
    }
    _values.emplace_back(id, std::move(value));
}

// The pointer aims into the vector: a Set that adds an id, a Remove or a Clear can invalidate it.
const ShaderPropertyValue* MaterialPropertyBlock::Find(int id) const {
    for (const auto& [key, v] : _values) {
        if (key == id) {
            return &v;
        }
    }
    return nullptr;
}

bool MaterialPropertyBlock::SameValuesExcept(const MaterialPropertyBlock& other, int ignoredId) const {
    auto covered = [ignoredId](const MaterialPropertyBlock& a, const MaterialPropertyBlock& b) {
        for (const auto& [key, v] : a._values) {
            if (key == ignoredId) {
                continue;
            }
            const ShaderPropertyValue* w = b.Find(key);
            // Variants are equal only when they hold the same type, so int 1 differs from float
            // 1.0.
            if (w == nullptr || *w != v) {
                return false;
            }
        }
        return true;
    };
    // One direction misses extra entries: {1: a} is covered by {1: a, 2: b}, but not the reverse.
    return covered(*this, other) && covered(other, *this);
}

void MaterialPropertyBlock::Remove(int id) {
    std::erase_if(_values, [&](const auto& p) { return p.first == id; });
}

std::optional<float> AsFloat(const ShaderPropertyValue* v) {
    if (v == nullptr) {
        return 0.0f;
    }
    if (const float* f = std::get_if<float>(v)) {
        return *f;
    }
    if (const int* i = std::get_if<int>(v)) {
        return static_cast<float>(*i);
    }
    return std::nullopt;
}

std::optional<int> AsInt(const ShaderPropertyValue* v) {
    if (v == nullptr) {
        return 0;
    }
    if (const int* i = std::get_if<int>(v)) {
        return *i;
    }
    if (const float* f = std::get_if<float>(v)) {
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(*f);
    }
    return std::nullopt;
}

std::optional<glm::vec4> AsVector(const ShaderPropertyValue* v) {
    if (v == nullptr) {
        return glm::vec4(0.0f);
    }
    if (const glm::vec4* x = std::get_if<glm::vec4>(v)) {
        return *x;
    }
    return std::nullopt;
}

std::optional<glm::mat4> AsMatrix(const ShaderPropertyValue* v) {
    if (v == nullptr) {
        return glm::mat4(1.0f);
    }
    if (const glm::mat4* m = std::get_if<glm::mat4>(v)) {
        return *m;
    }
    return std::nullopt;
}

float MaterialPropertyBlock::GetFloat(int id) const { return AsFloat(Find(id)).value_or(0.0f); }

int MaterialPropertyBlock::GetInt(int id) const { return AsInt(Find(id)).value_or(0); }

glm::vec4 MaterialPropertyBlock::GetVector(int id) const { return AsVector(Find(id)).value_or(glm::vec4(0.0f)); }

glm::mat4 MaterialPropertyBlock::GetMatrix(int id) const { return AsMatrix(Find(id)).value_or(glm::mat4(1.0f)); }

// A property set to a null texture reads like a missing one; Has tells them apart.
Texture* MaterialPropertyBlock::GetTexture(int id) const {
    const ShaderPropertyValue* v = Find(id);
    Texture* const* t = v != nullptr ? std::get_if<Texture*>(v) : nullptr;
    return t != nullptr ? *t : nullptr;
}

}  // namespace Engine
