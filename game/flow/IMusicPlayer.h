#pragma once

namespace CoreMechanic {

// The calm music loop under the game, with the player's switch.
class IMusicPlayer {
public:
    virtual ~IMusicPlayer() = default;

    // On: the loop plays (from the start once the game is up); off: it stops at once.
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

}  // namespace CoreMechanic
