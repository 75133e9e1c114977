#pragma once

#include <string>

namespace Engine {

// The canvas's touches (every finger), mouse and the window's keys into Input's queue, in the screen's
// pixels from the bottom-left. Touches are kept from the browser (no scrolling, zoom or long-press menu);
// the mouse still works. One at a time; it stops listening when destroyed.
class WebInput {
public:
    // `canvas` is the canvas's CSS selector.
    explicit WebInput(std::string canvas);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

private:
    std::string _canvas;
};

}  // namespace Engine
