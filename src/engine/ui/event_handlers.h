// The interfaces through which components receive UI events. A component implements the ones it
// cares about; the event system calls every enabled component on the receiving object. Pointer
// events go to the first object, from the hit object upwards, that has a handler of that kind.
#pragma once

#include "engine/ui/pointer_event_data.h"

#include <string_view>

namespace qs::ui {

enum class UiKey { Backspace, Delete, Left, Right, Home, End, Up, Down, Enter, KeypadEnter, Escape, Tab };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

class IEventHandler {
public:
    virtual ~IEventHandler() = default;
};

class IPointerEnterHandler : public virtual IEventHandler {
public:
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventHandler {
public:
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventHandler {
public:
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventHandler {
public:
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventHandler {
public:
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventHandler {
public:
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventHandler {
public:
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventHandler {
public:
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler : public virtual IEventHandler {
public:
    virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler : public virtual IEventHandler {
public:
    virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler : public virtual IEventHandler {
public:
    virtual void OnSelect() = 0;
};
class IDeselectHandler : public virtual IEventHandler {
public:
    virtual void OnDeselect() = 0;
};
// Enter on the selected object (a button pressed from the keyboard).
class ISubmitHandler : public virtual IEventHandler {
public:
    virtual void OnSubmit() = 0;
};
// Keys and typed text for the selected object (an input field with focus).
class IKeyboardHandler : public virtual IEventHandler {
public:
    // True when the key was used; an unused Enter becomes a submit.
    virtual bool OnKeyDown(UiKey key, KeyModifiers mods) = 0;
    virtual void OnTextInput(std::string_view utf8) = 0;
    // Whether the client should deliver typed text now (an on-screen keyboard, SDL text input).
    virtual bool WantsTextInput() const = 0;
};

}  // namespace qs::ui
