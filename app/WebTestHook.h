#pragma once

#include <memory>
#include <string>

class GameSession;

// window.pdTest for the browser's end-to-end test, only when the page set Module.pdTestHook: state() ->
// {scene: "loading"|"game", level, painted, total, won, frame} and taps() -> [{x, y}], where a player's
// tap does something now, in CSS pixels from the canvas's top left: the built-in autoplayer's choice (a
// dude on an unpainted blob of its own colour, or of any colour once there has been none for a while; the
// next button of a won level; a prompt's close button). It only watches: nothing is tapped by it.
class WebTestHook {
public:
    // Null when the page did not ask for the hook.
    static std::unique_ptr<WebTestHook> InstallIfAsked(GameSession& session);
    ~WebTestHook();
    WebTestHook(const WebTestHook&) = delete;
    WebTestHook& operator=(const WebTestHook&) = delete;

    // After every frame: starts watching once the game scene is there.
    void AfterFrame();

    // The texts window.pdTest parses.
    std::string StateJson() const;
    std::string TapsJson() const;

private:
    explicit WebTestHook(GameSession& session);
    struct Watcher;
    GameSession& _session;
    std::unique_ptr<Watcher> _watcher;
};
