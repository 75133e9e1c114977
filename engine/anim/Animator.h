#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/PartPose.h"
#include "engine/core/Cancellation.h"
#include "engine/scene/Component.h"

namespace Engine {

class Transform;

// Plays an AnimatorController on the parts found by path under its object ("Model/ArmR", ...): named
// triggers and int parameters pick states, each a procedural pose laid over the parts' rest transforms,
// cross-faded on every transition. Stepped by UpdateAll once a frame, after navigation.
//
// Triggers stay set until a transition uses them or ResetTrigger clears them. The rest transforms are
// captured the first time the animator runs; disabling it puts every part back at rest. Parts that are
// missing or destroyed are skipped.
class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    AnimatorController* controller = nullptr;  // not owned

    // Controllers by asset path relative to the assets directory ("templates/Animators/Dude.json"), read
    // once and kept for the run. Throws TemplateError for bad data.
    static AnimatorController& LoadController(const std::string& assetRelativePath);
    // Forgets the loaded controllers (tests; nothing may still point at them).
    static void ClearControllerCache();

    static int StringToHash(std::string_view name);

    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool GetTrigger(int id) const;
    bool GetTrigger(std::string_view name) const { return GetTrigger(StringToHash(name)); }
    void SetInteger(int id, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(int id) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }

    // The state playing, or the one being faded to. Empty before the first update.
    const std::string& CurrentStateName() const;
    bool IsInTransition() const { return _blendDuration > 0.0f && _blendTime < _blendDuration; }
    float StateTime() const { return _stateTime; }  // seconds in the current state

    // Makes room for the controller's parts, poses and parameters (and has the parts' destroy tokens
    // made), so that the first run and the first parameters set allocate nothing. A pool calls it for the copies it keeps until their first use.
    void Reserve();

    // Takes at most one transition, advances the states and poses the parts. Does nothing while disabled.
    void Update(float deltaTime);
    // Every live animator, in the order they were enabled.
    static void UpdateAll(float deltaTime);

protected:
    using Component::Update;  // the frame hook stays; UpdateAll drives animators
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Part {
        Transform* transform = nullptr;  // null: the path is missing under this object
        CancellationToken alive;         // the part's destroy token: a destroyed part is left alone
        PartChannels channels;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 restScale{1.0f};
    };

    bool Live(const Part& part) const { return part.transform != nullptr && !part.alive.IsCancellationRequested(); }
    void Bind();
    void RestoreRest();
    void StartState(int state, float blend);
    bool TryTransition();
    void EvaluateBlended(std::vector<PartPose>& out);
    void ApplyPose();
    int ValueOf(int id) const;
    int* Slot(int id);

    AnimatorController* _bound = nullptr;  // the controller the parts were bound for
    std::vector<Part> _parts;
    std::vector<std::pair<int, int>> _values;  // parameter id -> value (triggers 0 or 1)
    int _state = -1;
    float _stateTime = 0.0f;
    // The fade source: the previous state running on, or (after an interrupted fade) a frozen pose.
    int _fromState = -1;
    float _fromTime = 0.0f;
    std::vector<PartPose> _fromPose;
    float _blendTime = 0.0f;
    float _blendDuration = 0.0f;
    std::vector<PartPose> _pose;     // scratch: the current state's offsets
    std::vector<PartPose> _scratch;  // scratch: the fade source's offsets
};

}  // namespace Engine
