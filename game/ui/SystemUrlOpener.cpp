/*
 * Passes the address to the platform unchanged and returns its result. Shared creates its instance
 * on the first call.
 */
#include "engine/platform/Application.h"
#include "game/ui/SystemUrlOpener.h"

namespace GameUI {

bool SystemUrlOpener::Open(const std::string& url) { return Engine::Application::OpenURL(url); }

SystemUrlOpener& SystemUrlOpener::Shared() {
    static SystemUrlOpener opener;
    return opener;
}

}  // namespace GameUI
