#pragma once

#include <algorithm>
#include <string_view>

namespace CoreMechanic {

// Plays short sound clips (by their sound asset name) with a little pitch variation.
class ISoundPlayer {
public:
    // The sound player's own clips, beside the death sounds that the dudes' config names.
    static constexpr std::string_view WinClip = "Sounds/win";
    static constexpr std::string_view ClickClip = "Sounds/click";
    static constexpr std::string_view BoomClip = "Sounds/boom";
    // How far a world sound at the screen's edge is turned to its side (of 1, fully): gentle, so a sound
    // at the edge is still heard in both ears.
    static constexpr float PanWidth = 0.6f;

    virtual ~ISoundPlayer() = default;

    // While false, nothing is played.
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Plays the clip once over whatever is playing; an empty name is no clip and plays nothing.
    virtual void PlaySound(std::string_view clip) = 0;
    // The same, turned to `pan` (-1 left .. +1 right): for sounds that come from a place on the screen.
    virtual void PlaySoundAt(std::string_view clip, float pan) = 0;
    // The win jingle, unpanned.
    virtual void PlayWin() = 0;
    // A button's or a switch's click, unpanned.
    virtual void PlayClick() = 0;

    // The pan of a sound from `screenX`, its place across the screen (0 left edge .. 1 right edge; beyond
    // counts as the edge).
    static float PanAcross(float screenX) { return (std::clamp(screenX, 0.0f, 1.0f) * 2.0f - 1.0f) * PanWidth; }
};

}  // namespace CoreMechanic
