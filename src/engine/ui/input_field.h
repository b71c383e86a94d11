// A one- or multi-line text entry. It takes keys and typed text while focused (selected through
// the event system), keeps a caret counted in characters (UTF-8 code points), enforces a
// character limit and a content type (digits only, masked passwords, ...), and reports
// onValueChanged on every change, onSubmit on Enter and onEndEdit whenever editing ends.
#pragma once

#include "engine/event.h"
#include "engine/ui/selectable.h"

#include <string>

namespace qs::ui {

class Text;
class Graphic;

class InputField : public Selectable, public IPointerClickHandler, public IKeyboardHandler, public ISubmitHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, Pin };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;
    Handle<Text> textComponent;     // shows the text (masked for passwords)
    Handle<Graphic> placeholder;    // shown while the text is empty
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    std::string asteriskChar = "*";

    void Start() override { UpdateLabel(); }
    void OnDisable() override;

    const std::string& text() const { return _text; }
    // Filtered by the content type and cut at the character limit.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    int characterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);  // 0 or less: no limit
    ContentType contentType() const { return _contentType; }
    void SetContentType(ContentType type);
    // What the text widget shows: the text, or one asterisk per character for passwords and pins.
    std::string displayText() const;

    int caretPosition() const { return _caret; }
    void SetCaretPosition(int position);  // clamped to 0..length
    void MoveTextEnd() { SetCaretPosition(static_cast<int>(Length())); }
    void MoveTextStart() { SetCaretPosition(0); }

    bool isFocused() const { return _focused; }
    // Selects the field and starts editing (when interactable).
    void ActivateInputField();
    // Ends editing: raises onEndEdit. The field stays selected.
    void DeactivateInputField();

    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerClick(PointerEventData& e) override;
    // Enter on the selected field after its edit ended starts a new edit.
    void OnSubmit() override { ActivateInputField(); }
    bool OnKeyDown(UiKey key, KeyModifiers mods) override;
    void OnTextInput(std::string_view utf8) override;
    bool WantsTextInput() const override { return _focused && !readOnly; }

private:
    std::size_t Length() const;
    bool Accepts(std::string_view character, std::size_t at, const std::string& current) const;
    std::string Filter(const std::string& text) const;
    void Assign(std::string text, bool notify);
    void UpdateLabel();

    std::string _text;
    std::string _originalText;  // restored by Escape
    int _characterLimit = 0;
    ContentType _contentType = ContentType::Standard;
    int _caret = 0;
    bool _focused = false;
};

}  // namespace qs::ui
