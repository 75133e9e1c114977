#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace Engine {
class Container;
class Mesh;
class MeshRenderer;
class PlayerPrefs;
}  // namespace Engine

namespace CoreMechanic::Dudes {

// A dude's colour symbol: a badge on its head, drawn only while the player's "ColorSymbols" switch is
// on (ColorSymbols.h). Its colour is the dude's (the template keeps it so); the "DudeSymbol" shader finds
// the symbol from it. Without a store it stays off.
//
// From the tilted camera a dude is mostly its big round head: the body hides under it whichever way the
// dude walks. So the badge sits on the head, on the side of the camera, `elevation` degrees up from the
// head's equator (above the eyes of a dude that faces the camera), and turns with the dude's head only so
// far as to keep facing `towards` (a world direction, the camera's side) about the head's up axis.
class ColorBadge : public Engine::Component {
public:
    // Template fields, set by the builder.
    Engine::MeshRenderer* badge = nullptr;  // on an object at the head's centre; its mesh faces its -z
    glm::vec3 towards{0.0f, 0.0f, -1.0f};
    float elevation = 0.0f;  // degrees

    // A patch of the sphere of `radius` about the origin, centred on its -z axis, `size` across, with UVs
    // 0..1 along x and y.
    static Engine::Mesh Patch(float radius, float size, int segments);

    void Inject(Engine::Container& container) override;

    // Follows the switch and the dude's turn at once; LateUpdate does this every frame.
    void Refresh();

protected:
    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

private:
    Engine::PlayerPrefs* _prefs = nullptr;
};

}  // namespace CoreMechanic::Dudes
