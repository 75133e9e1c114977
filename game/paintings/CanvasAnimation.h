#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Event.h"

namespace Engine {
class Material;
class Shader;
}  // namespace Engine

namespace CoreMechanic::Paintings {

// One paint animation on a canvas: a resumable sequence of steps that its caller drives once per frame,
// the material those steps draw with, and the Finished event raised when it ends.
//
// Animations are pooled by their canvas and reused; the material is made on first use and kept across
// reuses, so each animation running on a canvas has shader parameters of its own.
class CanvasAnimation {
public:
    // A resumable sequence of steps, advanced one step at a time.
    class Steps {
    public:
        virtual ~Steps() = default;
        // Takes one step; false once the sequence has no further step.
        virtual bool MoveNext() = 0;
        // The value of the last step taken.
        virtual float Current() const = 0;
        // Starts over, where the sequence can.
        virtual void Reset() = 0;
    };

    CanvasAnimation();
    ~CanvasAnimation();
    CanvasAnimation(const CanvasAnimation&) = delete;
    CanvasAnimation& operator=(const CanvasAnimation&) = delete;

    // Raised once when the animation ends; the subscriptions made before it was raised are dropped right
    // after (those made by its handlers stay for the next run).
    Engine::Event<>& Finished() { return _finished; }
    // True while idle, after the end, and also when started but not stepped yet.
    bool IsFinished() const { return _isFinished; }
    // How many runs have ended so far: a driver that saw another value when it started knows its run is
    // over even when the animation has been taken up again meanwhile.
    uint64_t Ends() const { return _ends; }

    // One step. True while the animation runs; false when it has ended (Finished is raised then).
    bool MoveNext();
    // The step sequence itself (null before the first StartAnimation).
    Steps* Current() const { return _steps.get(); }
    // Forwards to the step sequence, which may refuse.
    void Reset();

    // For the paintings subsystem: the material for `shader` (made on first use, switched to `shader`
    // when it had another one; its other values stay).
    Engine::Material& GetMaterial(Engine::Shader& shader);
    // For the paintings subsystem: the steps to run, replacing earlier ones. Takes no step and leaves
    // IsFinished as it is.
    void StartAnimation(std::unique_ptr<Steps> steps);

private:
    void SetShader(Engine::Shader& shader);

    Engine::Event<> _finished;
    std::unique_ptr<Steps> _steps;
    bool _isFinished = true;
    uint64_t _ends = 0;
    std::unique_ptr<Engine::Material> _material;
};

}  // namespace CoreMechanic::Paintings
