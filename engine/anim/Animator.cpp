#include "engine/anim/Animator.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/ContainedPath.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"

namespace Engine {

namespace {

std::vector<Animator*> g_animators;  // enabled animators, in enabling order
// The animators that exist: the list has room for all of them, made as each is built, so enabling one in
// play allocates nothing.
size_t g_alive = 0;
// Owns the loaded controllers, keyed by the path exactly as given.
std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> g_controllers;

// Does nothing for an animator that is not listed, so the destructor can call it after OnDisable
// already has.
void Unregister(Animator* animator) {
    const auto it = std::find(g_animators.begin(), g_animators.end(), animator);
    if (it != g_animators.end()) {
        g_animators.erase(it);
    }
}

// Resolves a path one name at a time: "Body/Arm" looks up "Body", then "Arm" below it. An empty
// path gives the root itself, and a name that is not found ends the walk with null.
Transform* FindPath(Transform& root, std::string_view path) {
    Transform* at = &root;
    while (at != nullptr && !path.empty()) {
        const size_t slash = path.find('/');
        at = at->Find(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at;
}

}  // namespace

Animator::Animator() {
    ++g_alive;
    if (g_animators.capacity() < g_alive) {
        g_animators.reserve(std::max<size_t>(16, 2 * g_animators.capacity()));
    }
}

Animator::~Animator() {
    --g_alive;
    Unregister(this);
}

AnimatorController& Animator::LoadController(const std::string& assetRelativePath) {
    if (auto it = g_controllers.find(assetRelativePath); it != g_controllers.end()) {
        return *it->second;
    }
    // Paths come from templates; still, keep them inside the assets folder.
    const ContainedPath file = ResolveInside(Application::assetsPath(), assetRelativePath);
    if (!file) {
        throw TemplateError("animator controller path \"" + assetRelativePath + "\" " + file.refusal);
    }
    std::unique_ptr<AnimatorController> controller = AnimatorController::FromFile(file.path.string());
    return *g_controllers.emplace(assetRelativePath, std::move(controller)).first->second;
}

// Destroys the controllers, which ends the references LoadController gave out; no animator may go
// on using one afterwards.
void Animator::ClearControllerCache() {
    g_controllers.clear();
}

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, so ids can be kept in statics.
    uint32_t hash = 2166136261u;
    for (const char ch : name) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<uint8_t>(ch);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

// ---- Parameters

int* Animator::Slot(int id) {
    for (auto& [key, value] : _values) {
        if (key == id) {
            return &value;
        }
    }
    return nullptr;
}

// A value set since enabling wins, then the controller's default, then 0.
int Animator::ValueOf(int id) const {
    for (const auto& [key, value] : _values) {
        if (key == id) {
            return value;
        }
    }
    if (controller != nullptr) {
        if (const AnimatorController::Parameter* p = controller->FindParameter(id)) {
            return p->defaultInt;
        }
    }
    return 0;
}

// A trigger is an integer parameter holding 1. It stays set until a transition consumes it,
// ResetTrigger clears it or the animator is disabled.
void Animator::SetTrigger(int id) {
    SetInteger(id, 1);
}

void Animator::ResetTrigger(int id) {
    if (int* slot = Slot(id)) {
        *slot = 0;
    }
}

bool Animator::GetTrigger(int id) const {
    return ValueOf(id) != 0;
}

void Animator::SetInteger(int id, int value) {
    if (int* slot = Slot(id)) {
        *slot = value;
    } else {
        _values.emplace_back(id, value);
    }
}

int Animator::GetInteger(int id) const {
    return ValueOf(id);
}

// ---- States

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    if (_bound == nullptr || _state < 0) {
        return none;
    }
    return _bound->states()[static_cast<size_t>(_state)].name;
}

void Animator::Update(float deltaTime) {
    if (!isActiveAndEnabled() || controller == nullptr) {
        return;
    }
    // Binding resets _state to -1, so a swapped controller begins at its default state in this
    // same update.
    if (_bound != controller) {
        Bind();
    }
    if (_state < 0) {
        StartState(_bound->defaultState(), 0.0f);
    } else {
        _stateTime += deltaTime;
        // The outgoing state's clock runs on too, so it keeps moving while it fades out.
        _fromTime += deltaTime;
        _blendTime += deltaTime;
    }
    // Transitions are tested after the clocks advance and before posing, so a change of state
    // already counts in this frame's pose.
    TryTransition();
    ApplyPose();
}

void Animator::UpdateAll(float deltaTime) {
    // Posing moves transforms only; no animator is enabled or disabled during the walk.
    for (Animator* animator : g_animators) {
        animator->Update(deltaTime);
    }
}

void Animator::OnEnable() {
    g_animators.push_back(this);
}

// The binding is kept: enabling again with the same controller reuses the parts and rest values
// found earlier.
void Animator::OnDisable() {
    Unregister(this);
    RestoreRest();
    // Like a fresh animator when enabled again (a pooled object starts its next life at the default state).
    _state = -1;
    _blendDuration = 0.0f;
    _values.clear();
}

void Animator::Reserve() {
    if (controller == nullptr) {
        return;
    }
    const size_t parts = controller->partPaths().size();
    _parts.reserve(parts);
    _pose.reserve(parts);
    _scratch.reserve(parts);
    _fromPose.reserve(parts);
    _values.reserve(controller->parameters().size());
    // The parts' destroy tokens, which the first run takes, are made now too.
    for (const std::string& path : controller->partPaths()) {
        if (Transform* part = FindPath(transform(), path)) {
            (void)part->gameObject().GetCancellationTokenOnDestroy();
        }
    }
}

void Animator::Bind() {
    // Must come before the rest values are read. A part resting at 1 and posed by an offset of 2
    // would otherwise be recorded as resting at 3.
    RestoreRest();
    _bound = controller;
    _state = -1;
    _blendDuration = 0.0f;
    const auto& paths = _bound->partPaths();
    const auto& channels = _bound->partChannels();
    _parts.assign(paths.size(), Part{});
    for (size_t i = 0; i < paths.size(); ++i) {
        Part& part = _parts[i];
        // A path that is not found keeps its entry with a null transform, so parts and poses still
        // share indexes.
        part.transform = FindPath(transform(), paths[i]);
        part.channels = channels[i];
        if (part.transform != nullptr) {
            part.alive = part.transform->gameObject().GetCancellationTokenOnDestroy();
            part.restPosition = part.transform->localPosition();
            part.restRotation = part.transform->localRotation();
            part.restScale = part.transform->localScale();
        }
    }
    _pose.assign(paths.size(), PartPose{});
    _scratch.assign(paths.size(), PartPose{});
    _fromPose.assign(paths.size(), PartPose{});
}

void Animator::RestoreRest() {
    for (const Part& part : _parts) {
        if (!Live(part)) {
            continue;
        }
        // Only channels the controller drives are written, so changes made elsewhere to the other
        // channels survive.
        if (part.channels.position) {
            part.transform->SetLocalPosition(part.restPosition);
        }
        if (part.channels.rotation) {
            part.transform->SetLocalRotation(part.restRotation);
        }
        if (part.channels.scale) {
            part.transform->SetLocalScale(part.restScale);
        }
    }
}

// Makes a state current, fading when blend is positive and a state is already running, cutting
// otherwise. A _fromState of -1 during a fade means that the source is the frozen _fromPose. The
// freeze has to happen before the state and blend fields change, because it evaluates the old mix.
void Animator::StartState(int state, float blend) {
    if (blend > 0.0f && _state >= 0) {
        if (IsInTransition()) {
            // Interrupted mid-fade: fade on from where the parts are now.
            EvaluateBlended(_fromPose);
            _fromState = -1;
        } else {
            _fromState = _state;
            _fromTime = _stateTime;
        }
        _blendDuration = blend;
        _blendTime = 0.0f;
    } else {
        _fromState = -1;
        _blendDuration = 0.0f;
    }
    _state = state;
    _stateTime = 0.0f;
}

// Takes the first transition that qualifies: those from any state come first, then those of the
// current state, both in controller order.
bool Animator::TryTransition() {
    const auto& transitions = _bound->transitions();
    const auto& state = _bound->states()[static_cast<size_t>(_state)];
    for (const bool anyPass : {true, false}) {
        for (const AnimatorController::Transition& t : transitions) {
            if (anyPass ? t.from != AnimatorController::AnyState : t.from != _state) {
                continue;
            }
            if (t.hasTrigger && !GetTrigger(t.triggerId)) {
                continue;
            }
            // The exit time is a fraction of the state's duration: 0.75 with a duration of 2 waits
            // until _stateTime reaches 1.5.
            if (t.hasExitTime && _stateTime < t.exitTime * state.duration) {
                continue;
            }
            const bool holds = std::all_of(t.conditions.begin(), t.conditions.end(),
                                           [this](const auto& c) { return c.Holds(ValueOf(c.parameterId)); });
            if (!holds) {
                continue;
            }
            // Consumed only once the exit time and conditions have passed too, so a trigger set
            // early waits for them.
            if (t.hasTrigger) {
                ResetTrigger(t.triggerId);
            }
            StartState(t.to, t.blend);
            return true;
        }
    }
    return false;
}

void Animator::EvaluateBlended(std::vector<PartPose>& out) {
    if (!IsInTransition()) {
        _bound->EvaluateState(_state, _stateTime, out);
        return;
    }
    // The source first: `out` may be the frozen source itself (a fade interrupted again).
    if (_fromState >= 0) {
        _bound->EvaluateState(_fromState, _fromTime, _scratch);
    } else {
        _scratch = _fromPose;
    }
    _bound->EvaluateState(_state, _stateTime, out);
    // The weight is the new state's share: 0.05 into a blend of 0.2 gives 0.25, a quarter new and
    // three quarters source.
    const float w = _blendTime / _blendDuration;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = PartPose::Lerp(_scratch[i], out[i], w);
    }
}

// Builds on the rest values, not the current ones, so offsets do not pile up from frame to frame.
// Scale is relative: a rest of 2 with a pose of 0.5 gives 2 * (1 + 0.5) = 3, and a pose of zero
// gives the rest value.
void Animator::ApplyPose() {
    EvaluateBlended(_pose);
    for (size_t i = 0; i < _parts.size(); ++i) {
        const Part& part = _parts[i];
        if (!Live(part)) {
            continue;
        }
        const PartPose& pose = _pose[i];
        if (part.channels.position) {
            part.transform->SetLocalPosition(part.restPosition + pose.position);
        }
        if (part.channels.rotation) {
            part.transform->SetLocalRotation(part.restRotation * Transform::FromEuler(pose.rotation));
        }
        if (part.channels.scale) {
            part.transform->SetLocalScale(part.restScale * (glm::vec3(1.0f) + pose.scale));
        }
    }
}

}  // namespace Engine
