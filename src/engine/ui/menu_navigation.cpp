#include "engine/ui/menu_navigation.h"

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

#include <algorithm>
#include <vector>

namespace qs::ui {

bool MenuNavigation::Step(bool backwards) {
    EventSystem* events = EventSystem::Current(runtime());
    if (!events) return false;
    struct Entry {
        Selectable* widget;
        Rect rect;
    };
    std::vector<Entry> entries;
    for (Selectable* s : runtime().scenes().FindObjectsOfType<Selectable>()) {
        if (!s->isActiveAndEnabled() || !s->IsInteractable()) continue;
        auto* rect = s->GetComponent<RectTransform>();
        if (!rect) continue;
        const Rect r = rect->ScreenRect();
        if (r.width() <= 0 || r.height() <= 0) continue;
        entries.push_back({s, r});
    }
    if (entries.empty()) return false;
    // Reading order: rows from the top of the screen (y up), then left to right.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const float ay = a.rect.center().y, by = b.rect.center().y;
        if (std::abs(ay - by) > 4) return ay > by;
        return a.rect.center().x < b.rect.center().x;
    });
    GameObject* selected = events->currentSelectedGameObject();
    auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return &e.widget->gameObject() == selected; });
    std::size_t next = 0;
    if (at != entries.end()) {
        const std::size_t i = static_cast<std::size_t>(at - entries.begin());
        next = backwards ? (i + entries.size() - 1) % entries.size() : (i + 1) % entries.size();
    } else if (backwards) {
        next = entries.size() - 1;
    }
    entries[next].widget->Select();
    return true;
}

void MenuNavigation::Update() {
    const auto& input = runtime().Static<InputState>();
    EventSystem* events = EventSystem::Current(runtime());
    if (!events) return;
    GameObject* selected = events->currentSelectedGameObject();
    const bool shift = input.GetKey(Key::LeftShift) || input.GetKey(Key::RightShift);
    if (input.GetKeyDown(Key::Tab)) {
        Step(shift);
        return;
    }
    // A text field keeps its arrows for its caret.
    auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    if (field && field->isFocused() && field->lineType != InputField::LineType::SingleLine) return;
    if (input.GetKeyDown(Key::DownArrow)) Step(false);
    else if (input.GetKeyDown(Key::UpArrow)) Step(true);
    if (auto* slider = selected ? selected->GetComponent<Slider>() : nullptr; slider && slider->IsInteractable()) {
        const float step = slider->wholeNumbers() ? 1.0f : sliderStep * (slider->maxValue() - slider->minValue()) / 10.0f;
        if (input.GetKeyDown(Key::RightArrow)) slider->SetValue(slider->value() + step);
        if (input.GetKeyDown(Key::LeftArrow)) slider->SetValue(slider->value() - step);
    }
}

}  // namespace qs::ui
