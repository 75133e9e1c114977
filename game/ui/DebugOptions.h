#pragma once

namespace Engine {
class Container;
}

namespace GameUI {

// Whether this run offers the developer tools (the F2 window and its tools). A player's game has them off:
// the developer window and its tools then remove themselves as soon as they start. The app binds one in
// the game scene's container; a container without one means off.
class DeveloperTools {
public:
#ifdef NDEBUG
    static constexpr bool BuildDefault = false;
#else
    static constexpr bool BuildDefault = true;  // every non-release build
#endif

    explicit DeveloperTools(bool enabled) : _enabled(enabled) {}

    // The setting for this run: on in non-release builds, or when the command line asks for it (--dev).
    static DeveloperTools ForRun(bool requested) { return DeveloperTools(BuildDefault || requested); }

    bool Enabled() const { return _enabled; }

    // The container's setting; off when it has none.
    static bool EnabledIn(Engine::Container& container);

private:
    bool _enabled;
};

}  // namespace GameUI
