/*
 * Edits of the text end in Assign, which stores it, clamps the caret, refreshes the label and then
 * notifies. Text set by code passes through Filter first, typed text is checked character by
 * character in OnTextInput, and both ask Accepts. An edit runs from ActivateInputField to
 * DeactivateInputField, and keys and typed text are ignored outside it. The caret counts code
 * points, so byte offsets are looked up before the string is cut or extended.
 */
#include "engine/ui/input_field.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

#include <algorithm>

namespace qs::ui {
namespace {

bool IsDigit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
bool IsAsciiAlnum(std::string_view c) {
    return c.size() == 1 && ((c[0] >= '0' && c[0] <= '9') || (c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z'));
}

}  // namespace

std::size_t InputField::Length() const { return utf8::Length(_text); }

// Decides whether c may stand at character index at in current, the text built so far. In the
// number types a minus fits only at index 0, and once one is there nothing may go before it: with
// -12 and the caret at 0, a 5 is refused.
bool InputField::Accepts(std::string_view c, std::size_t at, const std::string& current) const {
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) return c[0] == '\n' && lineType == LineType::MultiLineNewline;
    if (c.size() == 1 && c[0] == 0x7f) return false;
    bool negative = !current.empty() && current[0] == '-';
    switch (_contentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::Pin: return IsDigit(c);
        case ContentType::Alphanumeric: return IsAsciiAlnum(c);
        case ContentType::IntegerNumber:
            if (c == "-") return at == 0 && !negative;
            return IsDigit(c) && !(negative && at == 0);
        case ContentType::DecimalNumber:
            if (c == "-") return at == 0 && !negative;
            if (c == ".") return current.find('.') == std::string::npos && !(negative && at == 0);
            return IsDigit(c) && !(negative && at == 0);
    }
    return false;
}

// Index and limit count the characters kept, not those read. For an integer, a-5 becomes -5
// because the dropped a leaves the minus at index 0, while 1-2 becomes 12. With a limit of 2,
// a1b2c3 gives 12.
std::string InputField::Filter(const std::string& text) const {
    std::string out;
    std::size_t count = 0;
    for (std::string_view c : utf8::Split(text)) {
        if (_characterLimit > 0 && count >= static_cast<std::size_t>(_characterLimit)) break;
        if (!Accepts(c, count, out)) continue;
        out.append(c);
        ++count;
    }
    return out;
}

// The label is refreshed even when the text is the same, because a new content type can change the
// masking alone. Handlers run last, so they see the new text, caret and label.
void InputField::Assign(std::string text, bool notify) {
    bool changed = text != _text;
    _text = std::move(text);
    _caret = std::min(_caret, static_cast<int>(Length()));
    UpdateLabel();
    if (changed && notify) onValueChanged.Invoke(_text);
}

void InputField::SetText(const std::string& text) { Assign(Filter(text), true); }
void InputField::SetTextWithoutNotify(const std::string& text) { Assign(Filter(text), false); }

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = std::max(limit, 0);
    Assign(Filter(_text), true);
}

void InputField::SetContentType(ContentType type) {
    _contentType = type;
    Assign(Filter(_text), true);
}

std::string InputField::displayText() const {
    if (_contentType != ContentType::Password && _contentType != ContentType::Pin) return _text;
    std::string masked;
    for (std::size_t i = 0, n = Length(); i < n; ++i) masked += asteriskChar;
    return masked;
}

void InputField::SetCaretPosition(int position) { _caret = std::clamp(position, 0, static_cast<int>(Length())); }

void InputField::UpdateLabel() {
    if (Text* t = textComponent.Get()) {
        t->text = displayText();
        // Typed text is shown as typed: a player's "<color=red>" must not restyle the field.
        t->supportRichText = false;
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(_text.empty());
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    auto* es = EventSystem::Current(runtime());
    if (es && es->currentSelectedGameObject() != &gameObject()) {
        es->SetSelectedGameObject(&gameObject());  // OnSelect comes back here and focuses
        if (_focused) return;
    }
    if (_focused) return;
    _focused = true;
    // Kept for Escape; the early returns above stop a second activation from replacing it with
    // half-edited text.
    _originalText = _text;
    MoveTextEnd();
}

// The flag drops before the event, so a handler that calls this again returns at once and
// onEndEdit is raised once per edit.
void InputField::DeactivateInputField() {
    if (!_focused) return;
    _focused = false;
    onEndEdit.Invoke(_text);
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    DeactivateInputField();
    Selectable::OnDeselect();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerButton::Left) ActivateInputField();
}

bool InputField::OnKeyDown(UiKey key, KeyModifiers) {
    if (!_focused) return false;
    int length = static_cast<int>(Length());
    switch (key) {
        case UiKey::Left: SetCaretPosition(_caret - 1); return true;
        case UiKey::Right: SetCaretPosition(_caret + 1); return true;
        case UiKey::Home: MoveTextStart(); return true;
        case UiKey::End: MoveTextEnd(); return true;
        case UiKey::Backspace:
            if (readOnly || _caret == 0) return true;
            {
                // Character positions become byte offsets: in aé with the caret at 2, from is 1
                // and to is 3, so both bytes of é go.
                std::size_t from = utf8::Offset(_text, static_cast<std::size_t>(_caret - 1));
                std::size_t to = utf8::Offset(_text, static_cast<std::size_t>(_caret));
                std::string next = _text;
                next.erase(from, to - from);
                // Assign only clamps the caret to the new end, so a deletion in mid-text needs
                // this step to keep it beside the same neighbour.
                --_caret;
                Assign(Filter(next), true);
            }
            return true;
        case UiKey::Delete:
            if (readOnly || _caret >= length) return true;
            {
                std::size_t from = utf8::Offset(_text, static_cast<std::size_t>(_caret));
                std::size_t to = utf8::Offset(_text, static_cast<std::size_t>(_caret + 1));
                std::string next = _text;
                next.erase(from, to - from);
                Assign(Filter(next), true);
            }
            return true;
        case UiKey::Enter:
        case UiKey::KeypadEnter:
            if (lineType == LineType::MultiLineNewline) {
                OnTextInput("\n");
                return true;
            }
            // onSubmit fires while the field is still focused, and onEndEdit follows.
            onSubmit.Invoke(_text);
            DeactivateInputField();
            return true;
        case UiKey::Escape:
            // Restored before the edit ends, so onEndEdit reports the original text.
            Assign(_originalText, true);
            DeactivateInputField();
            return true;
        default: return false;
    }
}

// Accepted characters gather in a copy that is assigned once, so a batch raises onValueChanged at
// most once. Each check sees those already inserted: typing -5 at the start of the integer 12
// gives -512 with the caret at 2.
void InputField::OnTextInput(std::string_view typed) {
    if (!_focused || readOnly) return;
    std::string next = _text;
    std::size_t length = Length();
    std::size_t caret = static_cast<std::size_t>(_caret);
    for (std::string_view c : utf8::Split(typed)) {
        if (_characterLimit > 0 && length >= static_cast<std::size_t>(_characterLimit)) break;
        if (!Accepts(c, caret, next)) continue;
        next.insert(utf8::Offset(next, caret), c);
        ++caret;
        ++length;
    }
    _caret = static_cast<int>(caret);
    Assign(std::move(next), true);
}

}  // namespace qs::ui
