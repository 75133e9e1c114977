#pragma once

namespace Engine {

class GlfwWindow;
class Session;

// Runs a session in a desktop window: events, a frame of the time since the last, present, pacing; until
// the session ends or the window is closed.
void RunInWindow(GlfwWindow& window, Session& session);

}  // namespace Engine
