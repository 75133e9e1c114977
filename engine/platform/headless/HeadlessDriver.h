#pragma once

namespace Engine {

class Session;

// Runs a session with no clock: frames of a fixed step, as fast as they go, until it ends. A run is
// reproducible for a given seed.
void RunFixedSteps(Session& session, double step);

}  // namespace Engine
