#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "support/TestWorld.h"

// A small controller: each state holds ArmR at its own x offset (Idle 0, Run 1, Dance0 2, Dance1 3,
// Wave 4, Hop 5), so where the arm stands tells which state (or which mix of two) is playing.
inline const char* TestControllerJson = R"({
  "parameters": [
    { "name": "run", "type": "Trigger" }, { "name": "dance", "type": "Trigger" },
    { "name": "wave", "type": "Trigger" }, { "name": "completed", "type": "Trigger" },
    { "name": "hop", "type": "Trigger" }, { "name": "danceIndex", "type": "Int", "default": 0 }
  ],
  "defaultState": "Idle",
  "states": [
    { "name": "Idle", "parts": { "Model/ArmR": { "position": { "x": { "offset": 0 } } } } },
    { "name": "Run", "parts": {
        "Model/ArmR": { "position": { "x": { "offset": 1 } }, "rotation": { "z": { "offset": 90 } } },
        "Model/Body": { "scale": { "y": { "offset": 1 } } },
        "Model/Missing": { "position": { "y": { "offset": 1 } } } } },
    { "name": "Dance0", "parts": { "Model/ArmR": { "position": { "x": { "offset": 2 } } } } },
    { "name": "Dance1", "parts": { "Model/ArmR": { "position": { "x": { "offset": 3 } } } } },
    { "name": "Wave", "parts": { "Model/ArmR": { "position": { "x": { "offset": 4 } } } } },
    { "name": "Hop", "loop": false, "duration": 0.5,
      "parts": { "Model/ArmR": { "position": { "x": { "offset": 5 }, "y": { "amplitude": 1, "frequency": 0.5 } } } } }
  ],
  "transitions": [
    { "from": "Any", "to": "Idle", "trigger": "completed", "blend": 0 },
    { "from": "Any", "to": "Run", "trigger": "run", "blend": 0.2 },
    { "from": "Any", "to": "Dance0", "trigger": "dance", "blend": 0,
      "conditions": [{ "parameter": "danceIndex", "mode": "Equals", "value": 0 }] },
    { "from": "Any", "to": "Dance1", "trigger": "dance", "blend": 0,
      "conditions": [{ "parameter": "danceIndex", "mode": "Equals", "value": 1 }] },
    { "from": "Any", "to": "Wave", "trigger": "wave", "blend": 0.2 },
    { "from": "Idle", "to": "Hop", "trigger": "hop", "blend": 0 },
    { "from": "Hop", "to": "Idle", "exitTime": 1, "blend": 0 }
  ]
})";

// A dude-shaped tree whose parts sit away from the identity, so that offsets over the rest show.
struct Rig {
    Engine::GameObject* root = nullptr;
    Engine::Animator* animator = nullptr;
    std::map<std::string, Engine::Transform*> parts;  // by path
    struct Rest {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    std::map<std::string, Rest> rest;

    Engine::Transform& operator[](const std::string& path) { return *parts.at(path); }
};

inline const std::vector<std::string> DudeParts = {"Body", "Head", "ArmL", "ArmR", "FootL", "FootR"};

// `turned`: the parts rest rotated and scaled (offsets must go over that); otherwise at identity.
inline Rig MakeRig(Engine::Scene& scene, const std::vector<std::string>& children = DudeParts, bool turned = true) {
    Rig rig;
    rig.root = &scene.CreateGameObject("Dude");
    Engine::GameObject& model = scene.CreateGameObject("Model", &rig.root->transform());
    model.transform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    rig.parts["Model"] = &model.transform();
    float x = 0.1f;
    for (const std::string& name : children) {
        Engine::Transform& t = scene.CreateGameObject(name, &model.transform()).transform();
        t.SetLocalPosition({x, 0.5f, -0.2f});
        if (turned) {
            t.SetLocalEulerAngles({0.0f, 30.0f, 10.0f});
            t.SetLocalScale({1.0f, 2.0f, 0.5f});
        }
        x += 0.1f;
        rig.parts["Model/" + name] = &t;
    }
    for (const auto& [path, t] : rig.parts) {
        rig.rest[path] = {t->localPosition(), t->localRotation(), t->localScale()};
    }
    rig.animator = &rig.root->AddComponent<Engine::Animator>();
    return rig;
}

// Degrees between two rotations.
inline float AngleBetween(const glm::quat& a, const glm::quat& b) {
    const float w = std::fabs(glm::dot(a, b));
    return glm::degrees(2.0f * std::acos(std::min(w, 1.0f)));
}

// The frame loop with animators stepped after navigation, as the game runs them.
struct AnimatorWorld : TestWorld {
    AnimatorWorld() {
        loop.AddSystem(Engine::LoopPhase::Navigation, 1000,
                       [] { Engine::Animator::UpdateAll(Engine::Time::deltaTime()); });
    }
};
