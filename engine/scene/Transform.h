/*
 * Declares a hierarchy node that stores local values and computes world ones on demand. Owner,
 * parent and children are linked by raw pointers, which SetParent and the destructor keep in step.
 * The world matrix is cached behind a dirty flag, while world rotation and scale are multiplied up
 * the parent chain at each call.
 */
#pragma once

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class GameObject;

// Position, rotation and scale in a parent hierarchy. Local space: +X right, +Y up, +Z forward.
// Euler angles are degrees, applied about Z, then X, then Y.
class Transform {
public:
    explicit Transform(GameObject& owner) : _gameObject(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform();

    GameObject& gameObject() const { return *_gameObject; }

    // Hierarchy.
    Transform* parent() const { return _parent; }
    // True keeps the world pose and recomputes the local values; false keeps the local values, so
    // the object moves with its new parent. A parent that is this object or below it is ignored.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return _children.size(); }
    Transform& GetChild(size_t index) const { return *_children.at(index); }
    // A live list: calling SetParent on a child while looping over it breaks the loop.
    const std::vector<Transform*>& children() const { return _children; }
    Transform* Find(std::string_view name) const;  // a direct child by name
    bool IsChildOf(const Transform& other) const;  // true for itself too
    Transform& root();

    // Local values.
    const glm::vec3& localPosition() const { return _localPosition; }
    void SetLocalPosition(const glm::vec3& p);
    const glm::quat& localRotation() const { return _localRotation; }
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return _localScale; }
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const { return ToEuler(_localRotation); }
    void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEuler(degrees)); }

    // World values.
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const { return ToEuler(rotation()); }
    void SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }
    // A plain product of the scales per axis; it does not show the skew that a rotated child gets
    // under an unevenly scaled parent.
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Turns so that forward points at `target` (world space), keeping `worldUp` as up as far as it can.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void Rotate(const glm::vec3& eulerDegrees, bool relativeToSelf = true);
    void Translate(const glm::vec3& delta) { SetPosition(position() + delta); }

    // The reference points at the cache, so a later call may change what it shows; copy it to keep
    // an old value.
    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
    glm::vec3 TransformVector(const glm::vec3& v) const;  // with scale
    glm::vec3 InverseTransformVector(const glm::vec3& v) const;

    static glm::quat FromEuler(const glm::vec3& degrees);
    // x comes back as 0 to 90 or from 270 up, so (100, 0, 0) reads as (80, 180, 180), the same
    // rotation.
    static glm::vec3 ToEuler(const glm::quat& q);  // each angle in [0, 360)
    static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

private:
    void MarkDirty();
    void DetachFromParent();

    GameObject* _gameObject;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    glm::vec3 _localPosition{0.0f};
    // The order is w, x, y, z: this is no rotation.
    glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _localScale{1.0f};
    // Mutable because const getters refill the cache. Reads can therefore write, and threads must
    // not share a transform without a lock.
    mutable glm::mat4 _world{1.0f};
    mutable bool _dirty = true;
};

}  // namespace Engine
