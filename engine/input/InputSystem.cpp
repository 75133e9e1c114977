/*
 * Hooks Input::BeginFrame into the loop's Input phase for as long as this object lives.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

namespace Engine {

InputSystem::InputSystem(PlayerLoop& loop)
    : _loop(loop), _system(loop.AddSystem(LoopPhase::Input, Order, [] { Input::BeginFrame(); })) {}

InputSystem::~InputSystem() {
    _loop.RemoveSystem(_system);
}

}  // namespace Engine
