#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class Graphic;

// The tints of a Selectable's states, multiplied by colorMultiplier before they go to the target graphic.
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
};

// The state a Selectable shows.
enum class SelectionState { Normal, Pressed, Disabled };

// Base of the pressable widgets (Button, Toggle, Slider): whether it takes input (interactable), and the
// colour tint of its target graphic for its state (normal, pressed while a pointer that went down on it
// is held, disabled while not interactable). The tint is set at once, with no fade, through
// Graphic::SetTint, so the graphic's own colour stays free for the game's fades.
//
// A widget that is not interactable still catches the presses that land on it (they do not go on to the
// objects behind or above it); it just does nothing with them.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    // Interactable, and active and enabled: it reacts to presses.
    bool IsInteractable() const;

    // The graphic tinted by the state (not owned; usually the Image on the same object). Null: the
    // first Graphic on this object, looked up when the widget wakes.
    Graphic* targetGraphic() const { return _targetGraphic; }
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& colors() const { return _colors; }
    void SetColors(const ColorBlock& colors);

    SelectionState currentSelectionState() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Sends the state's tint to the target graphic.
    void ApplyTint();

private:
    bool _interactable = true;
    bool _pressed = false;
    Graphic* _targetGraphic = nullptr;
    ColorBlock _colors;
};

}  // namespace Engine
