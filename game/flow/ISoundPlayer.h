#pragma once

#include <string_view>

namespace CoreMechanic {

// Plays short sound clips (by their sound asset name) with a little pitch variation.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;

    // While false, nothing is played.
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Plays the clip once over whatever is playing; an empty name is no clip and plays nothing.
    virtual void PlaySound(std::string_view clip) = 0;
    // The jingle of a finished painting ("Sounds/win"), unpanned.
    virtual void PlayWin() = 0;
};

}  // namespace CoreMechanic
