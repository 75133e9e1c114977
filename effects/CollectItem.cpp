/*
 * Moves one item along a quadratic Bezier from a start object to a target. SetInfo must run before
 * the first SetState of a flight: it fixes the configuration, the random draws and the start
 * point, which SetState then reuses at each step. The end and the bend are worked out again on
 * each SetState from the target's present place, so the curve changes shape as the target moves.
 * The start and target objects are held with their destroy tokens, which lets a flight run on
 * towards the last known place.
 */
#include "effects/CollectItem.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"

namespace Corvane::Core::Effects {

namespace {
// Does not clamp t, so a value outside 0..1 would run past a or b; SetState clamps what it passes
// in.
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }
}  // namespace

bool CollectItem::Gone(const Engine::GameObject* object, const Engine::CancellationToken& destroyed) {
    // The token is cancelled when the object is torn down, before it is freed: while it is not, the
    // object may be asked whether a Destroy is pending.
    return object == nullptr || destroyed.IsCancellationRequested() || object->IsDestroyed();
}

void CollectItem::SetInfo(CollectTypeFly typeFly, Engine::GameObject* from, Engine::GameObject* to,
                          const CollectConfig* config, const std::optional<NewInfo>& newInfo) {
    m_currentTypeFly = typeFly;
    if (newInfo.has_value()) {
        if (m_typeItem == CollectTypeItem::Ui) {
            if (newInfo->Sprite() != nullptr && m_image != nullptr) {
                m_image->SetSprite(newInfo->Sprite());
            }
        } else if (m_meshRenderer != nullptr) {
            if (newInfo->Mesh() != nullptr) {
                m_meshRenderer->SetMesh(newInfo->Mesh());
            }
            if (newInfo->Material() != nullptr) {
                m_meshRenderer->SetMaterial(newInfo->Material());
            }
        }
    }
    // The configuration and both tokens must be in place before CashSomeValues, which draws from
    // the one and tests the others.
    m_currConfig = config != nullptr ? *config : m_defaultConfig;
    m_from = from;
    m_to = to;
    m_fromDestroyed = from != nullptr ? from->GetCancellationTokenOnDestroy() : Engine::CancellationToken();
    m_toDestroyed = to != nullptr ? to->GetCancellationTokenOnDestroy() : Engine::CancellationToken();
    CashSomeValues(from, to);
}

void CollectItem::CashSomeValues(Engine::GameObject* from, Engine::GameObject* to) {
    // The draws share one random sequence, so reordering these lines changes which value each
    // setting gets from a given seed.
    m_delayTime = m_currConfig.DelayTime().Draw();
    m_delayStartTime = m_currConfig.DelayStartTime().Draw();
    const float r = m_currConfig.Rotate().Draw();

    const bool fromAlive = !Gone(from, m_fromDestroyed);
    const bool toAlive = !Gone(to, m_toDestroyed);
    m_rotateBezierData.startPoint = fromAlive ? from->transform().eulerAngles() : glm::vec3(0.0f);
    // A UI item turns about z only, a world item by the same angle on each axis: r = 90 gives (0,
    // 0, 90) or (90, 90, 90).
    m_rotateBezierData.addPoint = r * (m_typeItem == CollectTypeItem::Ui ? glm::vec3(0, 0, 1) : glm::vec3(1, 1, 1));
    m_rotateBezierData.finishPoint = toAlive ? to->transform().eulerAngles() : glm::vec3(0.0f);

    m_randomPerpPos = m_currConfig.PosPerp().Draw();
    m_randomPerpLenght = m_currConfig.LenghtPerp().Draw();

    m_camera = Engine::Camera::main();
    m_cameraDestroyed = m_camera != nullptr ? m_camera->gameObject().GetCancellationTokenOnDestroy()
                                            : Engine::CancellationToken();
    // Cleared for each flight, so that without a camera a world item gets no sideways bend instead
    // of the previous flight's.
    m_direction = glm::vec3(0.0f);
    if (m_camera != nullptr) {
        const Engine::Transform& view = m_camera->transform();
        // A two-way direction draws once; a one-way one draws nothing.
        auto either = [](const glm::vec3& axis) { return Engine::Random::Value() > 0.5f ? -axis : axis; };
        switch (m_currConfig.PathDir()) {
            case CollectConfig::PathDirection::Left: m_direction = -view.right(); break;
            case CollectConfig::PathDirection::Right: m_direction = view.right(); break;
            case CollectConfig::PathDirection::LeftAndRight: m_direction = either(view.right()); break;
            case CollectConfig::PathDirection::Up: m_direction = view.up(); break;
            case CollectConfig::PathDirection::Down: m_direction = -view.up(); break;
            case CollectConfig::PathDirection::UpAndDown: m_direction = either(view.up()); break;
            case CollectConfig::PathDirection::Forward: m_direction = view.forward(); break;
            case CollectConfig::PathDirection::Back: m_direction = -view.forward(); break;
            case CollectConfig::PathDirection::ForwardAndBack: m_direction = either(view.forward()); break;
        }
    }

    // The start is taken with or without a camera: a UI flight needs none, and a stale start from an
    // earlier flight would send the item off from the wrong place.
    m_fromPosition = fromAlive ? from->transform().position() : transform().position();
    if (m_currentTypeFly == CollectTypeFly::WorldToUi && m_camera != nullptr) {
        m_fromPosition = m_camera->transform().InverseTransformPoint(m_fromPosition);
    }
    // Seeds the fallback that TargetPosition returns when the target is already gone. The path
    // then shrinks to the start point instead of leading to an earlier flight's target.
    m_lastTarget = m_fromPosition;
    m_lastTarget = TargetPosition();
    m_posBezierData.startPoint = m_fromPosition;
    m_posBezierData.finishPoint = m_lastTarget;
    m_posBezierData.addPoint = Perpendicular(m_fromPosition, m_lastTarget);
}

glm::vec3 CollectItem::TargetPosition() {
    if (Gone(m_to, m_toDestroyed)) {
        return m_lastTarget;
    }
    glm::vec3 target = m_to->transform().position();
    if (m_currentTypeFly == CollectTypeFly::WorldToUi && m_camera != nullptr) {
        if (Gone(&m_camera->gameObject(), m_cameraDestroyed)) {
            return m_lastTarget;
        }
        target = m_camera->transform().InverseTransformPoint(target);
    }
    // Kept in the space the item moves in, so the early returns above can hand it back without
    // converting it again.
    m_lastTarget = target;
    return target;
}

glm::vec3 CollectItem::Perpendicular(const glm::vec3& start, const glm::vec3& target) const {
    // The bend is measured in fractions of the path, so it grows with the distance. For a UI item,
    // sideways is d turned a quarter turn in the xy plane: from (0, 0, 0) to (10, 0, 0), with 0.5
    // along and 0.2 aside, sideways is (0, 10, 0) and the bend point (5, 2, 0).
    const glm::vec3 d = target - start;
    const glm::vec3 sideways =
        m_typeItem == CollectTypeItem::Ui ? glm::vec3(-d.y, d.x, 0.0f) : m_direction * glm::length(d);
    return start + d * m_randomPerpPos + sideways * m_randomPerpLenght;
}

void CollectItem::SetState(float progress) {
    const glm::vec3 start = m_fromPosition;
    const glm::vec3 target = TargetPosition();
    const glm::vec3 bend = Perpendicular(start, target);
    m_posBezierData = {start, bend, target};

    // Clamped because a progress curve may overshoot, which would carry the item beyond the ends
    // of the path.
    const float t = std::clamp(m_currConfig.ProgressCurve().Evaluate(progress), 0.0f, 1.0f);
    // Three interpolations give the Bezier point. With start (0, 0), bend (5, 2), target (10, 0)
    // and t = 0.5, the inner two give (2.5, 1) and (7.5, 1), and the outer one (5, 1): the path is
    // drawn towards the bend point but does not reach it.
    const glm::vec3 point = Lerp(Lerp(start, bend, t), Lerp(bend, target, t), t);
    Engine::Transform& self = transform();
    if (m_currentTypeFly == CollectTypeFly::WorldToUi) {
        self.SetLocalPosition(point);  // the item hangs under the camera
    } else {
        self.SetPosition(point);
    }

    // Scale reads the raw progress, not t, so the easing of the movement does not affect it.
    const float s = m_currConfig.ScaleProgress().Evaluate(progress) * m_currConfig.DefaultScale();
    self.SetLocalScale(m_typeItem == CollectTypeItem::World ? glm::vec3(s, s, s) : glm::vec3(s, s, 1.0f));

    if (m_currConfig.NeedRotate()) {
        // addPoint is the angle reached at the end, not an amount added to the start: from 30 to
        // 90 degrees, progress 0.5 gives 60.
        self.SetEulerAngles(Lerp(m_rotateBezierData.startPoint, m_rotateBezierData.addPoint,
                                 std::clamp(progress, 0.0f, 1.0f)));
    }
}

Engine::CancellationToken CollectItem::DestroyedToken() { return gameObject().GetCancellationTokenOnDestroy(); }

bool CollectItem::ObjectDestroyed() {
    // The target is tested first, so when both objects are gone only its warning is logged. An
    // object that was null in SetInfo is reported here too.
    if (Gone(m_to, m_toDestroyed)) {
        Engine::Log::Warning(" endObject Was destroyed in animation");
        return true;
    }
    if (Gone(m_from, m_fromDestroyed)) {
        Engine::Log::Warning(" fromObject Was destroyed in animation");
        return true;
    }
    return false;
}

}  // namespace Corvane::Core::Effects
