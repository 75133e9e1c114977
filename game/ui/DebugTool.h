#pragma once

#include "engine/scene/Component.h"

namespace GameUI {

// The base of the developer window's tools. In a player's game a tool removes its own object in its first
// frame; with the developer tools on it stays and Open sets it up.
class DebugTool : public Engine::Component {
public:
    void Inject(Engine::Container& container) override;

protected:
    DebugTool() = default;

    void Start() override;
    // The tool's first frame in a developer's run.
    virtual void Open() = 0;

private:
    bool _developerTools = false;
};

}  // namespace GameUI
