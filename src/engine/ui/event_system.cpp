/*
 * Keeps one Pointer record per pointer id and turns changes of position and button state into
 * handler calls. PointerMove, PointerDown, PointerUp and Scroll first run Move, which collects the
 * draw items, hit-tests them and settles hover and drags, so the code after it can rely on a fresh
 * pointerCurrentRaycast. The press and drag state that PointerDown stores in its button's data is
 * what ProcessDrag and Release later act on. Hover is held in the data of button 0 alone, for the
 * whole pointer. Keys and text skip hit-testing and go to the selected object.
 */
#include "engine/ui/event_system.h"

#include "engine/ui/graphic.h"
#include "engine/ui/graphic_collector.h"

#include <algorithm>

namespace qs::ui {
namespace {

// Finds the deepest object whose subtree holds both a and b, which may be a or b itself.
// HandleEnterExit stops its walks there; null, for separate trees, lets them run up to the roots.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* t = &a->transform(); t; t = t->parent())
        for (Transform* u = &b->transform(); u; u = u->parent())
            if (t == u) return &t->gameObject();
    return nullptr;
}

int Index(PointerButton b) { return static_cast<int>(b); }

// Raycast targets under `position`, topmost first (only the topmost with `topOnly`).
std::vector<RaycastResult> HitsAt(const std::vector<DrawItem>& items, glm::vec2 position, bool topOnly) {
    std::vector<RaycastResult> hits;
    // Items come back to front, so walking from the end yields the topmost hit first and lets
    // topOnly stop at it.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
        const DrawItem& it = items[static_cast<std::size_t>(i)];
        if (!it.raycastable || !it.rect.Contains(position) || (it.clipped && !it.clip.Contains(position))) continue;
        hits.push_back({Handle<GameObject>(&it.graphic->gameObject()), position, it.sortingOrder, i});
        if (topOnly) break;
    }
    return hits;
}

}  // namespace

// Appending makes this system the current one; once it is disabled, the one enabled before it
// takes over again.
void EventSystem::OnEnable() { runtime().Static<EventSystemRegistry>().systems.push_back(this); }

void EventSystem::OnDisable() { std::erase(runtime().Static<EventSystemRegistry>().systems, this); }

void EventSystem::Update() {
    if (_pointers.empty()) return;
    auto items = GraphicCollector::Collect(runtime());
    // The loop runs over copied ids, since handlers called from it may add or erase entries of
    // _pointers.
    std::vector<int> ids;
    for (const auto& [id, p] : _pointers) ids.push_back(id);
    for (int id : ids) {
        auto it = _pointers.find(id);  // an exit handler may have ended another pointer
        if (it == _pointers.end()) continue;
        Pointer& p = it->second;
        auto hits = HitsAt(items, p.buttons[0].position, true);
        RaycastResult top = hits.empty() ? RaycastResult{{}, p.buttons[0].position} : hits.front();
        for (auto& data : p.buttons) {
            // The pointer itself has not moved, so the delta of its last move must not linger.
            data.delta = {0, 0};
            data.pointerCurrentRaycast = top;
        }
        HandleEnterExit(p.buttons[0], top.gameObject.Get());
    }
}

EventSystem* EventSystem::Current(Runtime& runtime) {
    auto& systems = runtime.Static<EventSystemRegistry>().systems;
    return systems.empty() ? nullptr : systems.back();
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 position) {
    return HitsAt(GraphicCollector::Collect(runtime()), position, false);
}

// Creates a pointer on first use and labels its button data once. The reference survives insertion
// and removal of other pointers, since std::map nodes stay put, but not the erasure of this one.
EventSystem::Pointer& EventSystem::Track(int pointerId) {
    auto [it, fresh] = _pointers.try_emplace(pointerId);
    if (fresh)
        for (int b = 0; b < 3; ++b) {
            it->second.buttons[b].pointerId = pointerId;
            it->second.buttons[b].button = static_cast<PointerButton>(b);
        }
    return it->second;
}

void EventSystem::Move(Pointer& p, glm::vec2 position) {
    auto hits = HitsAt(GraphicCollector::Collect(runtime()), position, true);
    RaycastResult top = hits.empty() ? RaycastResult{{}, position} : hits.front();
    for (auto& data : p.buttons) {
        // Taken before position is overwritten: a move from (100, 50) to (104, 47) gives (4, -3).
        data.delta = position - data.position;
        data.position = position;
        data.pointerCurrentRaycast = top;
    }
    HandleEnterExit(p.buttons[0], top.gameObject.Get());
    for (int b = 0; b < 3; ++b)
        if (p.down[b]) ProcessDrag(p.buttons[b]);
}

// Sends exits from the old object upwards and enters from the new one upwards, stopping below
// their common root. Going from panel/list/row to panel/button, row and list get an exit, button
// gets an enter, and panel hears nothing.
void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // Without both an old and a new object there are no two paths to compare, so everything
        // recorded as hovered gets its exit. The list is moved out first because handlers receive
        // data and could change it during the loop.
        auto hovered = std::move(data.hovered);
        data.hovered.clear();
        for (auto& h : hovered)
            Execute<IPointerExitHandler>(h.Get(), "OnPointerExit", [&](auto& x) { x.OnPointerExit(data); });
        if (!newEnter) {
            data.pointerEnter.Reset();
            return;
        }
    }
    if (data.pointerEnter == newEnter) return;
    GameObject* common = FindCommonRoot(data.pointerEnter.Get(), newEnter);
    if (GameObject* old = data.pointerEnter.Get()) {
        for (Transform* t = &old->transform(); t && &t->gameObject() != common; t = t->parent()) {
            GameObject* go = &t->gameObject();
            Execute<IPointerExitHandler>(go, "OnPointerExit", [&](auto& x) { x.OnPointerExit(data); });
            std::erase_if(data.hovered, [go](const Handle<GameObject>& h) { return h.Get() == go || !h; });
        }
    }
    // Set between the two walks, so exit handlers still find the old object here and enter
    // handlers the new one.
    data.pointerEnter = newEnter;
    for (Transform* t = &newEnter->transform(); t && &t->gameObject() != common; t = t->parent()) {
        GameObject* go = &t->gameObject();
        Execute<IPointerEnterHandler>(go, "OnPointerEnter", [&](auto& x) { x.OnPointerEnter(data); });
        data.hovered.emplace_back(go);
    }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    if (!data.dragging) {
        glm::vec2 d = data.position - data.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Comparing squares avoids a square root. With the default threshold of 10, a travel of
        // (6, 7) gives 85 < 100 and stays a press, while (6, 8) gives 100 and starts the drag.
        if (data.useDragThreshold && d.x * d.x + d.y * d.y < threshold * threshold) return;
        // OnBeginDrag still sees dragging as false; the first OnDrag follows within the same call.
        Execute<IBeginDragHandler>(data.pointerDrag.Get(), "OnBeginDrag", [&](auto& x) { x.OnBeginDrag(data); });
        data.dragging = true;
    }
    // A drag taken by another object (a scroll view under a button) cancels that object's press.
    if (data.pointerPress && data.pointerPress != data.pointerDrag) {
        Execute<IPointerUpHandler>(data.pointerPress.Get(), "OnPointerUp", [&](auto& x) { x.OnPointerUp(data); });
        // The pressed object has just had its OnPointerUp. Emptying pointerPress keeps Release
        // from sending it a second one or a click.
        data.eligibleForClick = false;
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
    }
    Execute<IDragHandler>(data.pointerDrag.Get(), "OnDrag", [&](auto& x) { x.OnDrag(data); });
}

void EventSystem::PointerMove(int pointerId, glm::vec2 position) { Move(Track(pointerId), position); }

void EventSystem::PointerDown(int pointerId, glm::vec2 position, PointerButton button) {
    Pointer& p = Track(pointerId);
    // Move comes first: the raycast it stores decides below what is pressed, and a touch that
    // begins here gets its enter events before its press.
    Move(p, position);
    int b = Index(button);
    if (p.down[b]) Release(p, button, false);  // a lost release: end the old press quietly
    PointerEventData& data = p.buttons[b];
    p.down[b] = true;
    data.eligibleForClick = true;
    data.delta = {0, 0};
    data.dragging = false;
    // Reset before OnInitializePotentialDrag runs, so that a handler can switch the threshold off
    // for this press alone.
    data.useDragThreshold = true;
    data.pressPosition = position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();

    // Pressing anywhere else than the selected object's select handler drops the selection;
    // a selectable that takes the press selects itself.
    if (GetEventHandler<ISelectHandler>(over) != currentSelectedGameObject()) SetSelectedGameObject(nullptr);

    // The press belongs to the nearest down handler. Without one, the nearest click handler is
    // remembered instead, so an object that implements only IPointerClickHandler can still be
    // clicked.
    GameObject* press = ExecuteHierarchy<IPointerDownHandler>(over, "OnPointerDown", [&](auto& x) { x.OnPointerDown(data); });
    if (!press) press = GetEventHandler<IPointerClickHandler>(over);
    data.pointerPress = press;
    data.rawPointerPress = over;
    data.clickCount = 1;
    // Looked up independently of the press, so the dragged object and the pressed one may differ.
    data.pointerDrag = GetEventHandler<IDragHandler>(over);
    if (data.pointerDrag)
        Execute<IInitializePotentialDragHandler>(data.pointerDrag.Get(), "OnInitializePotentialDrag",
                                                 [&](auto& x) { x.OnInitializePotentialDrag(data); });
}

void EventSystem::PointerUp(int pointerId, glm::vec2 position, PointerButton button) {
    Pointer& p = Track(pointerId);
    Move(p, position);
    // An up without a matching down sends no press events, though Move has still updated the
    // hover.
    if (p.down[Index(button)]) Release(p, button, true);
    if (pointerId >= 0) {  // a lifted finger hovers nothing
        HandleEnterExit(p.buttons[0], nullptr);
        // p refers into the erased entry and must not be used after this.
        _pointers.erase(pointerId);
    }
}

// Ends a press in a fixed order: up, then click or drop, then end drag. The reset comes last
// because the handlers read the press and drag state from data. With click false, as for a
// cancelled touch, click and drop are left out but up and end drag are still sent.
void EventSystem::Release(Pointer& p, PointerButton button, bool click) {
    int b = Index(button);
    PointerEventData& data = p.buttons[b];
    p.down[b] = false;
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    Execute<IPointerUpHandler>(data.pointerPress.Get(), "OnPointerUp", [&](auto& x) { x.OnPointerUp(data); });
    // Looked up from where the pointer is now: releasing over another handler than the pressed one
    // gives no click, while sliding between children of one button still does.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    if (click && data.pointerPress && data.pointerPress == clickHandler && data.eligibleForClick)
        Execute<IPointerClickHandler>(data.pointerPress.Get(), "OnPointerClick", [&](auto& x) { x.OnPointerClick(data); });
    else if (click && data.pointerDrag && data.dragging)
        ExecuteHierarchy<IDropHandler>(over, "OnDrop", [&](auto& x) { x.OnDrop(data); });
    if (data.pointerDrag && data.dragging)
        Execute<IEndDragHandler>(data.pointerDrag.Get(), "OnEndDrag", [&](auto& x) { x.OnEndDrag(data); });
    data.eligibleForClick = false;
    data.dragging = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    data.pointerDrag.Reset();
}

// Held buttons are released before the hover ends, and an id that is not tracked is ignored.
void EventSystem::PointerLeave(int pointerId) {
    auto it = _pointers.find(pointerId);
    if (it == _pointers.end()) return;
    Pointer& p = it->second;
    for (int b = 0; b < 3; ++b)
        if (p.down[b]) Release(p, static_cast<PointerButton>(b), false);
    HandleEnterExit(p.buttons[0], nullptr);
    _pointers.erase(it);
}

void EventSystem::Scroll(int pointerId, glm::vec2 position, glm::vec2 delta) {
    Pointer& p = Track(pointerId);
    Move(p, position);
    PointerEventData& data = p.buttons[0];
    data.scrollDelta = delta;
    ExecuteHierarchy<IScrollHandler>(data.pointerCurrentRaycast.gameObject.Get(), "OnScroll",
                                     [&](auto& x) { x.OnScroll(data); });
    // Cleared again so that later events of this pointer do not report an old scroll.
    data.scrollDelta = {0, 0};
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    if (_selecting) {
        // A select or deselect handler that selects again would recurse without end.
        runtime().log().Warning("EventSystem: selection change ignored while a selection is changing");
        return;
    }
    if (_selected == object) return;
    _selecting = true;
    GameObject* old = _selected.Get();
    // Stored before the handlers run, so OnDeselect already finds the new object as the current
    // selection.
    _selected = object;
    Execute<IDeselectHandler>(old, "OnDeselect", [](auto& x) { x.OnDeselect(); });
    Execute<ISelectHandler>(object, "OnSelect", [](auto& x) { x.OnSelect(); });
    _selecting = false;
}

void EventSystem::KeyDown(UiKey key, KeyModifiers mods) {
    GameObject* selected = currentSelectedGameObject();
    if (!selected) return;
    bool used = false;
    // The call stands left of the ||, so a second keyboard handler on the object still gets a key
    // that the first has used.
    Execute<IKeyboardHandler>(selected, "OnKeyDown", [&](auto& x) { used = x.OnKeyDown(key, mods) || used; });
    // The selection is read afresh for the submit, as a key handler may have changed it.
    if (!used && (key == UiKey::Enter || key == UiKey::KeypadEnter))
        Execute<ISubmitHandler>(currentSelectedGameObject(), "OnSubmit", [](auto& x) { x.OnSubmit(); });
}

void EventSystem::TextInput(std::string_view utf8) {
    Execute<IKeyboardHandler>(currentSelectedGameObject(), "OnTextInput", [&](auto& x) { x.OnTextInput(utf8); });
}

bool EventSystem::WantsTextInput() const {
    GameObject* selected = currentSelectedGameObject();
    if (!selected) return false;
    for (auto* h : selected->GetComponents<IKeyboardHandler>())
        if (h->WantsTextInput()) return true;
    return false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && static_cast<bool>(it->second.buttons[0].pointerEnter);
}

// The result points into the pointer's map entry, so it must not be kept beyond the PointerUp or
// PointerLeave that erases the entry.
const PointerEventData* EventSystem::PointerData(int pointerId, PointerButton button) const {
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second.buttons[Index(button)];
}

}  // namespace qs::ui
