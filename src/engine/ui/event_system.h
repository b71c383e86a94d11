// Turns pointer and keyboard input into UI events. The client feeds it device events (positions in
// screen pixels, origin bottom-left, see screen.h); it hit-tests the canvases (topmost raycast
// target, honouring sorting orders, canvas groups and masks) and calls the handler interfaces of
// event_handlers.h: enter/exit, down, up, click, potential/begin drag, drag, end drag, drop,
// scroll, select/deselect (focus), submit, keys and text. One is current per runtime.
#pragma once

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/pointer_event_data.h"

#include <map>
#include <string_view>
#include <vector>

namespace qs::ui {

class EventSystem : public Component {
public:
    int pixelDragThreshold = 10;  // screen pixels a press must travel before it becomes a drag

    void OnEnable() override;
    void OnDisable() override;
    // Re-tests what each pointer is over, so hover follows panels that open, close or move under
    // a pointer that stands still.
    void Update() override;
    // The most recently enabled event system of the runtime, or null.
    static EventSystem* Current(Runtime& runtime);

    // Device input. A finger (id >= 0) stops hovering when it is lifted; the mouse keeps hovering.
    void PointerMove(int pointerId, glm::vec2 position);
    void PointerDown(int pointerId, glm::vec2 position, PointerButton button = PointerButton::Left);
    void PointerUp(int pointerId, glm::vec2 position, PointerButton button = PointerButton::Left);
    // The mouse left the window or a touch was cancelled: hover ends, a press ends without a click.
    void PointerLeave(int pointerId);
    void Scroll(int pointerId, glm::vec2 position, glm::vec2 delta);
    void KeyDown(UiKey key, KeyModifiers mods = {});
    void TextInput(std::string_view utf8);

    GameObject* currentSelectedGameObject() const { return _selected.Get(); }
    void SetSelectedGameObject(GameObject* object);
    bool IsPointerOverGameObject(int pointerId = PointerEventData::MOUSE) const;
    // True while the selected object takes typed text (the client starts text input for it).
    bool WantsTextInput() const;
    // Every raycast target under `position`, topmost first.
    std::vector<RaycastResult> RaycastAll(glm::vec2 position);
    const PointerEventData* PointerData(int pointerId, PointerButton button = PointerButton::Left) const;

    // Calls `call(handler)` on every enabled component of `target` implementing T; true if any.
    template <class T, class F>
    static bool Execute(GameObject* target, const char* event, F&& call);
    // The first object from `from` upwards with an enabled handler of kind T.
    template <class T>
    static GameObject* GetEventHandler(GameObject* from);
    template <class T, class F>
    static GameObject* ExecuteHierarchy(GameObject* from, const char* event, F&& call) {
        GameObject* target = GetEventHandler<T>(from);
        if (target) Execute<T>(target, event, std::forward<F>(call));
        return target;
    }

private:
    struct Pointer {
        PointerEventData buttons[3];
        bool down[3] = {false, false, false};
    };
    Pointer& Track(int pointerId);
    void Move(Pointer& p, glm::vec2 position);
    void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
    void ProcessDrag(PointerEventData& data);
    void Release(Pointer& p, PointerButton button, bool click);

    std::map<int, Pointer> _pointers;
    Handle<GameObject> _selected;
    bool _selecting = false;
};

struct EventSystemRegistry {
    std::vector<EventSystem*> systems;  // in enabling order; the last is current
};

template <class T>
GameObject* EventSystem::GetEventHandler(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        GameObject& go = t->gameObject();
        for (const auto& c : go.components())
            if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled()) return &go;
    }
    return nullptr;
}

template <class T, class F>
bool EventSystem::Execute(GameObject* target, const char* event, F&& call) {
    if (!target || target->isDestroyed()) return false;
    // Handles first: a handler may add or destroy components of the same object.
    std::vector<Handle<Component>> receivers;
    for (const auto& c : target->components())
        if (dynamic_cast<T*>(c.get())) receivers.emplace_back(c.get());
    bool any = false;
    for (auto& h : receivers) {
        Component* c = h.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        any = true;
        target->runtime().Guard(*c, event, [&] { call(*dynamic_cast<T*>(c)); });
    }
    return any;
}

}  // namespace qs::ui
