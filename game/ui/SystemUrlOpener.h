#pragma once

#include <string>

#include "game/ui/IUrlOpener.h"

namespace GameUI {

// The platform's opener: Engine::Application::OpenURL (xdg-open started without a shell on Linux, the
// address one argument of it; only logged in headless runs).
class SystemUrlOpener final : public IUrlOpener {
public:
    bool Open(const std::string& url) override;

    // One shared instance, for panels made where nothing else is bound.
    static SystemUrlOpener& Shared();
};

}  // namespace GameUI
