#pragma once

#include <string>
#include <utility>
#include <vector>

namespace CoreMechanic {
class Gameplay;
class PaintingProvider;
namespace Paintings {
class Painting;
}
}  // namespace CoreMechanic

namespace GameUI {

// What the paintings tool asks of the running game: the paintings in the order the game serves them now,
// and a way to go to one of them.
class IDebugLevelControl {
public:
    virtual ~IDebugLevelControl() = default;
    virtual int PaintingCount() const = 0;
    // The position in that order of the painting being played.
    virtual int CurrentPainting() const = 0;
    virtual std::string PaintingName(int index) const = 0;
    // Ends the level being played as a restart does (no win recorded); the next level plays `index`.
    virtual void PlayPainting(int index) = 0;
};

// The game's: the provider's current order, the level loop's jump, and the paintings' folder names.
class DebugLevelControl final : public IDebugLevelControl {
public:
    using Names = std::vector<std::pair<const CoreMechanic::Paintings::Painting*, std::string>>;

    // `names` gives each painting the name it is shown with; one not in it is shown by its position.
    DebugLevelControl(CoreMechanic::Gameplay& gameplay, CoreMechanic::PaintingProvider& provider, Names names);

    int PaintingCount() const override;
    int CurrentPainting() const override;
    std::string PaintingName(int index) const override;
    void PlayPainting(int index) override;

private:
    CoreMechanic::Gameplay& _gameplay;
    CoreMechanic::PaintingProvider& _provider;
    Names _names;
};

}  // namespace GameUI
