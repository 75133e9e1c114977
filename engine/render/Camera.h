#pragma once

#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace Engine {

class RenderTexture;

// A perspective camera looking along its transform's forward (+Z), +X to the right of the picture and
// +Y up (the world is left-handed, as the transform's axes are). Screen points are pixels from the
// bottom-left corner of the camera's target; viewport points are 0..1 over it; z is the distance
// along the view direction in world units.
class Camera : public Component {
public:
    // The camera the game looks through (the one marked main, else the first enabled camera).
    static Camera* main();
    void SetAsMain();

    float fieldOfView() const { return _fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    // On a target narrower than `aspect` (width / height) the vertical field of view widens, so the
    // picture keeps the width it has at that aspect: a tall phone sees more above and below, not less at
    // the sides. 0 (the default) keeps the vertical field of view at every aspect.
    float fitWidthAspect() const { return _fitWidthAspect; }
    void SetFitWidthAspect(float aspect) { _fitWidthAspect = aspect > 0.0f ? aspect : 0.0f; }
    float nearClipPlane() const { return _near; }
    float farClipPlane() const { return _far; }
    void SetClipPlanes(float nearPlane, float farPlane) {
        _near = nearPlane;
        _far = farPlane;
    }
    const Color& backgroundColor() const { return _background; }
    void SetBackgroundColor(const Color& c) { _background = c; }
    int cullingMask() const { return _cullingMask; }
    void SetCullingMask(int mask) { _cullingMask = mask; }
    // Objects on `layer` (0..31) are in the culling mask.
    bool SeesLayer(int layer) const {
        return (static_cast<uint32_t>(_cullingMask) & (1u << static_cast<uint32_t>(layer))) != 0;
    }
    int depth() const { return _depth; }  // cameras render in increasing depth
    void SetDepth(int d) { _depth = d; }

    // Where it draws: the screen (null) or an off-screen texture of `size` pixels.
    RenderTexture* targetTexture() const { return _target; }
    void SetTargetTexture(RenderTexture* target, glm::ivec2 size) {
        _target = target;
        _targetSize = size;
    }

    // Size of the target in pixels. The platform keeps the screen size current; with a target texture
    // the texture's size counts.
    static void SetScreenSize(int width, int height);
    static glm::ivec2 ScreenSize();
    // Holds ScreenSize() at `size` (at least 1 x 1) whatever the platform sets meanwhile, so a picture can
    // be laid out and drawn at another size than the window's; nullopt gives the platform's size back.
    static void OverrideScreenSize(std::optional<glm::ivec2> size);
    static bool IsScreenSizeOverridden();
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;  // GL clip space (z in -1..1)
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Ray ScreenPointToRay(const glm::vec3& screen) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float TanHalfFieldOfView() const;

    float _fieldOfView = 60.0f;
    float _fitWidthAspect = 0.0f;
    float _near = 0.3f;
    float _far = 1000.0f;
    Color _background{0.19f, 0.30f, 0.47f, 1.0f};
    int _cullingMask = -1;
    int _depth = 0;
    RenderTexture* _target = nullptr;
    glm::ivec2 _targetSize{0};
    bool _isMain = false;
};

}  // namespace Engine
