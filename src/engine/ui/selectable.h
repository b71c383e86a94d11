// Base of the widgets a player operates (button, toggle, slider, input field): the interactable
// switch (also ruled by canvas groups above), the pointer and selection state, and the colour
// tint of that state on the target graphic.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/color.h"
#include "engine/ui/event_handlers.h"

namespace qs::ui {

class Graphic;

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
    struct ColorBlock {
        Color normalColor{1, 1, 1, 1};
        Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
        Color pressedColor{0.78f, 0.78f, 0.78f, 1};
        Color selectedColor{0.96f, 0.96f, 0.96f, 1};
        Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    };

    ColorBlock colors;
    Handle<Graphic> targetGraphic;  // taken from the same object when not set

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { UpdateVisual(); }

    bool interactable() const { return _interactable; }
    void SetInteractable(bool value);
    // The own switch and every canvas group above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    // Makes this the event system's selected object.
    void Select();

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void UpdateVisual();
    bool _pointerInside = false;
    bool _pointerDown = false;
    bool _hasSelection = false;

private:
    bool _interactable = true;
};

}  // namespace qs::ui
