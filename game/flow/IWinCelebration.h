#pragma once

namespace CoreMechanic {

namespace Paintings {
class Painting;
class PaintingCanvasUI;
}  // namespace Paintings

// What a finished painting sets off, at the moment its last region is painted and before the next button:
// the dudes cheer and step off the picture, confetti in the painting's colours, a word of praise, the win
// jingle.
class IWinCelebration {
public:
    virtual ~IWinCelebration() = default;

    // Once per won level. `view` shows `painting`.
    virtual void Begin(const Paintings::Painting& painting, const Paintings::PaintingCanvasUI& view) = 0;
    // A restart during the celebration: what it shows goes at once (the restart sweeps the dudes itself).
    virtual void Stop() = 0;
};

}  // namespace CoreMechanic
