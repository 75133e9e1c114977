#pragma once

#include <string>

namespace Corvane::Core::Effects {

// One known effect of the registry: its name (also its template's file name) and how many copies it
// keeps. The registry keys its pools by the record itself, not by the name.
class EffectProperty {
public:
    EffectProperty() = default;
    EffectProperty(std::string effectName, int maxCount) : m_effectName(std::move(effectName)), m_maxCount(maxCount) {}

    const std::string& EffectName() const { return m_effectName; }
    void SetEffectName(std::string name) { m_effectName = std::move(name); }
    // Copies made up front, at start-up.
    bool IsStatic() const { return m_isStatic; }
    void SetIsStatic(bool isStatic) { m_isStatic = isStatic; }
    int StaticCount() const { return m_staticCount; }
    void SetStaticCount(int count) { m_staticCount = count; }
    // At or above this many copies, a request recycles the least recently started one.
    int MaxCount() const { return m_maxCount; }
    void SetMaxCount(int count) { m_maxCount = count; }

private:
    std::string m_effectName;
    bool m_isStatic = false;
    int m_staticCount = 0;
    int m_maxCount = 1;
};

}  // namespace Corvane::Core::Effects
