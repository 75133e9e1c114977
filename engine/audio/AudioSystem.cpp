/*
 * Registers a LateUpdate callback that steps the device and removes it on destruction; the device
 * must outlive this object.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Time.h"

namespace Engine {

AudioSystem::AudioSystem(PlayerLoop& loop, AudioDevice& device)
    : _loop(loop), _system(loop.AddSystem(LoopPhase::LateUpdate, Order, [&device] {
          device.Update(static_cast<double>(Time::unscaledDeltaTime()));
      })) {}

AudioSystem::~AudioSystem() {
    _loop.RemoveSystem(_system);
}

}  // namespace Engine
