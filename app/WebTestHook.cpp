/*
 * Answers the page's window.pdTest calls with JSON about the running game. The page's script calls
 * two exported C functions, which reach the live hook through a global pointer and leave the text
 * in a shared string for the script to parse. The hook builds that text from the scene's services
 * and from an autoplayer that is told not to tap. Until AfterFrame has found a game scene, the
 * answers say "loading" and list no taps.
 */
#include "app/WebTestHook.h"

#include <emscripten.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Autoplayer.h"
#include "app/GameScene.h"
#include "app/GameSession.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/PaintingProvider.h"

namespace {
// The exported functions take no arguments, so this is their way to the hook: set by its
// constructor, null again once it is destroyed.
WebTestHook* g_hook = nullptr;
std::string g_reply;  // the last answer's text, read by the page before the next call
}  // namespace

// Keeps a reference to the scene, so it must go before the scene does: the page's program resets
// the hook ahead of the session's Finish.
struct WebTestHook::Watcher {
    GameScene& game;
    Autoplayer player;
    Watcher(GameSession& session, GameScene& scene)
        : game(scene), player(session.Loop(), scene.scene(), scene.Services(), Settings()) {}

    static Autoplayer::Settings Settings() {
        Autoplayer::Settings settings;
        settings.taps = false;
        settings.seed = std::random_device{}();
        return settings;
    }
};

std::unique_ptr<WebTestHook> WebTestHook::InstallIfAsked(GameSession& session) {
    // The comparison is strict: a setting of 1 or "true" does not count as asking.
    const bool asked = EM_ASM_INT({ return (typeof Module !== 'undefined' && Module.pdTestHook === true) ? 1 : 0; });
    if (!asked) {
        return nullptr;
    }
    // The constructor is private, which rules out make_unique here.
    std::unique_ptr<WebTestHook> hook(new WebTestHook(session));
    // (No commas at the top level of the script: the macro would split it there.)
    EM_ASM({
        var hook = {};
        hook.state = function() { return JSON.parse(UTF8ToString(_pd_test_state())); };
        hook.taps = function() { return JSON.parse(UTF8ToString(_pd_test_taps())); };
        window.pdTest = hook;
    });
    return hook;
}

WebTestHook::WebTestHook(GameSession& session) : _session(session) { g_hook = this; }

WebTestHook::~WebTestHook() {
    _watcher.reset();
    g_hook = nullptr;
}

void WebTestHook::AfterFrame() {
    // Looks again after each frame until the loading screen has handed over, then keeps the one
    // watcher.
    if (!_watcher) {
        if (GameScene* game = _session.Game()) {
            _watcher = std::make_unique<Watcher>(_session, *game);
        }
    }
}

std::string WebTestHook::StateJson() const {
    nlohmann::json state;
    state["scene"] = "loading";
    state["level"] = 0;
    state["painted"] = 0;
    state["total"] = 0;
    state["won"] = false;
    state["frame"] = Engine::Time::frameCount();
    // The values above stand until there is a watcher, so the page finds the same keys in either
    // phase.
    if (_watcher) {
        Engine::Container& services = _watcher->game.Services();
        const auto& waypoints = services.Resolve<CoreMechanic::Dudes::WaypointManager>();
        state["scene"] = "game";
        state["level"] = CoreMechanic::PaintingProvider::PaintingsCollected(services.Resolve<Engine::PlayerPrefs>());
        state["painted"] = waypoints.VisitedWaypoints().size();
        state["total"] = waypoints.WaypointsCount();
        state["won"] = _watcher->player.Celebrating();
    }
    return state.dump();
}

std::string WebTestHook::TapsJson() const {
    nlohmann::json taps = nlohmann::json::array();
    if (_watcher) {
        // Screen pixels from the bottom-left to CSS pixels from the canvas's top-left.
        const double scale = EM_ASM_DOUBLE({
            var canvas = Module.canvas || document.getElementById('canvas');
            return canvas && canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : (devicePixelRatio || 1);
        });
        const int height = Engine::Camera::ScreenSize().y;
        for (const glm::vec2 point : _watcher->player.TapPoints()) {
            // With a canvas 1080 pixels wide shown at 540 CSS pixels the scale is 2; on a screen
            // 1920 high, the point (300, 1720) becomes x 150, y 100.
            taps.push_back({{"x", point.x / scale}, {"y", (height - point.y) / scale}});
        }
    }
    return taps.dump();
}

// The returned pointer holds until the next call of either function, as both overwrite g_reply.
// window.pdTest stays on the page after the hook is gone; state() then gives an empty object.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pd_test_state() {
    g_reply = g_hook != nullptr ? g_hook->StateJson() : "{}";
    return g_reply.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pd_test_taps() {
    g_reply = g_hook != nullptr ? g_hook->TapsJson() : "[]";
    return g_reply.c_str();
}
