#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "effects/CollectConfig.h"
#include "engine/core/Cancellation.h"
#include "engine/scene/Component.h"

namespace Engine {
class Camera;
class GameObject;
class Image;
class Material;
class Mesh;
class MeshRenderer;
class Texture;
}  // namespace Engine

namespace Corvane::Core::Effects {

// What kind of object an item is.
enum class CollectTypeItem {
    World = 0,  // a scene object with a mesh and a material
    Ui = 1,     // a UI image
};

// Where a flight starts and ends.
enum class CollectTypeFly {
    WorldToWorld = 0,
    UiToUi = 1,
    WorldToUi = 2,  // a world item hanging under the main camera, flying in the camera's space
};

// The three points of a quadratic Bezier.
struct BezierData {
    glm::vec3 startPoint{0.0f};
    glm::vec3 addPoint{0.0f};
    glm::vec3 finishPoint{0.0f};
};

// One flying item (a coin, a gem): set up for a flight from one object to another, then placed along a
// bent path by SetState(progress) once a frame. The controller's routine drives it; the pool keeps it.
class CollectItem : public Engine::Component {
public:
    // A new look for the items of a flight. Each part is optional (null: the item keeps its own).
    class NewInfo {
    public:
        NewInfo() = default;
        NewInfo(Engine::Texture* newSprite, Engine::Mesh* newMesh, Engine::Material* newMaterial)
            : m_sprite(newSprite), m_mesh(newMesh), m_material(newMaterial) {}

        Engine::Texture* Sprite() const { return m_sprite; }
        Engine::Mesh* Mesh() const { return m_mesh; }
        Engine::Material* Material() const { return m_material; }

    private:
        Engine::Texture* m_sprite = nullptr;
        Engine::Mesh* m_mesh = nullptr;
        Engine::Material* m_material = nullptr;
    };

    // Taken from the pool for a flight.
    bool IsPlaying = false;

    // Template data.
    CollectTypeItem TypeItem() const { return m_typeItem; }
    void SetTypeItem(CollectTypeItem type) { m_typeItem = type; }
    const CollectConfig& DefaultConfig() const { return m_defaultConfig; }
    void SetDefaultConfig(CollectConfig config) { m_defaultConfig = std::move(config); }
    Engine::Image* ItemImage() const { return m_image; }
    void SetImage(Engine::Image* image) { m_image = image; }
    // The look of a world item: the renderer holds both its mesh and its material.
    Engine::MeshRenderer* ItemMeshRenderer() const { return m_meshRenderer; }
    void SetMeshRenderer(Engine::MeshRenderer* renderer) { m_meshRenderer = renderer; }

    // Sets the item up for a flight: its look, its configuration (`config`, or the default config when
    // null; copied, so the caller's may go), and its random draws, in this order from the global
    // generator: flight time, start delay, turn, bend position, bend length, then one for a two-way
    // path direction. `from` and `to` may be null, which counts as gone.
    void SetInfo(CollectTypeFly typeFly, Engine::GameObject* from, Engine::GameObject* to, const CollectConfig* config,
                 const std::optional<NewInfo>& newInfo);
    // Places the item at `progress` (0..1) of its flight: position, then scale, then rotation. The target
    // is read anew each call, so the path follows a moving target; once it is gone its last place counts.
    void SetState(float progress);
    // True, with a warning, when the target or the start object has gone.
    bool ObjectDestroyed();

    float DelayTime() const { return m_delayTime; }
    float DelayStartTime() const { return m_delayStartTime; }
    CollectTypeFly CurrentTypeFly() const { return m_currentTypeFly; }
    const CollectConfig& CurrentConfig() const { return m_currConfig; }
    const BezierData& PosBezierData() const { return m_posBezierData; }
    const BezierData& RotateBezierData() const { return m_rotateBezierData; }
    const glm::vec3& Direction() const { return m_direction; }
    // The bend point of the path toward `target` (in the space the item moves in).
    glm::vec3 Perpendicular(const glm::vec3& start, const glm::vec3& target) const;
    // Cancelled when the item's object goes (the pool and the routines test it instead of a dangling pointer).
    Engine::CancellationToken DestroyedToken();

private:
    void CashSomeValues(Engine::GameObject* from, Engine::GameObject* to);
    // The target's place in the space the item moves in, or its last known place once it has gone.
    glm::vec3 TargetPosition();
    static bool Gone(const Engine::GameObject* object, const Engine::CancellationToken& destroyed);

    CollectTypeItem m_typeItem = CollectTypeItem::Ui;
    CollectConfig m_defaultConfig;
    Engine::Image* m_image = nullptr;
    Engine::MeshRenderer* m_meshRenderer = nullptr;

    Engine::Camera* m_camera = nullptr;
    CollectTypeFly m_currentTypeFly = CollectTypeFly::UiToUi;
    Engine::GameObject* m_from = nullptr;
    Engine::GameObject* m_to = nullptr;
    // The objects' destroy tokens: a gone object is never touched again.
    Engine::CancellationToken m_fromDestroyed;
    Engine::CancellationToken m_toDestroyed;
    Engine::CancellationToken m_cameraDestroyed;
    glm::vec3 m_fromPosition{0.0f};
    glm::vec3 m_lastTarget{0.0f};
    glm::vec3 m_direction{0.0f};
    float m_randomPerpPos = 0.0f;
    float m_randomPerpLenght = 0.0f;
    BezierData m_posBezierData;
    BezierData m_rotateBezierData;
    CollectConfig m_currConfig;
    float m_delayTime = 0.0f;
    float m_delayStartTime = 0.0f;
};

}  // namespace Corvane::Core::Effects
