#pragma once

#include <functional>

namespace Engine {

class Session;
class WebGraphicsContext;

// Runs a session from the browser's animation frames, a frame per callback, with the time between
// callbacks (performance.now) as its delta. The page's visibility is the application's focus: when the
// page is hidden the driver reports the focus loss and runs one frame at once, so the game pauses and
// commits its store before the browser freezes or drops the tab; frames resume when it shows again.
// Once the session's RunFrame returns false the loop stops and `finished` runs. One driver per page.
class WebFrameDriver {
public:
    WebFrameDriver(Session& session, WebGraphicsContext* graphics, std::function<void()> finished);
    ~WebFrameDriver();
    WebFrameDriver(const WebFrameDriver&) = delete;
    WebFrameDriver& operator=(const WebFrameDriver&) = delete;

    // Hands the loop to the browser; returns at once (the frames come from the browser's event loop).
    void Start();

    // The page's visibility changed (WebLibrary.js reports it).
    void VisibilityChanged(bool visible);

    // A frame that takes longer than this (a stall, a tab brought back) counts as this long.
    static constexpr double MaxDelta = 0.25;

private:
    static void Frame(void* driver);
    void RunFrame(double deltaTime);

    Session& _session;
    WebGraphicsContext* _graphics;
    std::function<void()> _finished;
    double _last = -1.0;
    bool _running = false;
    bool _over = false;
};

}  // namespace Engine
