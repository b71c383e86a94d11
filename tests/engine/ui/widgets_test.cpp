// Widget state and rules without a pointer: slider range and whole numbers, input field limits,
// content types, masking, caret and editing keys, toggles and buttons, the part of a sprite an
// image shows.
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "support/ui_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qs::ui {
namespace {

using test::UiScene;

// Drives widgets from code and through the scene's event system, then checks both their state and
// the events they raised. Handlers append to vectors or counters, so a missing, repeated or
// misordered event fails even when the final state is right. The input field tests share
// FieldFixture, whose keys and text go through the event system and therefore reach the field only
// after it has been activated or selected. The image test needs no drawing, as it reads the
// computed quad.
TEST(Slider, ClampsRoundsAndNotifiesOnlyOnChange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // Whole numbers are rounded and kept in range: 1.6 becomes 2, and 2.4 becomes 2. Between 0.2
    // and 0.7 the value 0.6 would round to 1, outside the range, so it stays 0.6.
    const Case cases[] = {
        {0, 2, true, 2, 2},      {0, 2, true, 7, 2},       {0, 2, true, -3, 0},   {0, 2, true, 1.4f, 1},
        {0, 2, true, 1.6f, 2},   {0, 2.4f, true, 2.4f, 2}, {0, 2.4f, false, 1.25f, 1.25f},
        {1, 0, false, 5, 1},     // a reversed range still clamps
        {0.2f, 0.7f, true, 0.6f, 0.6f},  // no whole number inside: plain clamp
    };
    UiScene ui;
    for (const auto& c : cases) {
        auto& s = ui.rt->scenes().Active().CreateObject("s").AddComponent<Slider>();
        s.SetMinValue(c.min);
        s.SetMaxValue(c.max);
        s.SetWholeNumbers(c.whole);
        // The value comes last, when range and rounding are final, so the row tests this one call
        // and not a correction by an earlier setter.
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }

    auto& s = ui.rt->scenes().Active().CreateObject("s").AddComponent<Slider>();
    std::vector<float> seen;
    s.onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
    s.SetMaxValue(2.5f);
    s.SetValue(2);
    s.SetValue(2);             // same value: no event
    // Changes the value without an event, so the next clamp starts from 1 and not from 2.
    s.SetValueWithoutNotify(1);
    s.SetMaxValue(0.5f);       // the range shrinks under the value: clamped, and notified
    // NaN is unequal even to itself, so a plain comparison with the old value would take it for a
    // change. It is refused with a log entry, and neither the value nor the event list moves.
    s.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(seen, (std::vector<float>{2, 0.5f}));
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    EXPECT_TRUE(ui.rt.log.Contains("not a finite number"));
    EXPECT_FLOAT_EQ(s.normalizedValue(), 1);
    // Half of the range from 0 to 0.5, hence 0.25.
    s.SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
}

// The handlers capture this, so a fixture must stay where it was built and not be copied or moved.
struct FieldFixture {
    std::vector<std::string> changed, ended, submitted;  // outlive the scene, whose teardown ends the edit
    UiScene ui;
    InputField* field;
    Text* label;

    FieldFixture() {
        auto& go = ui.ImageBox("field", {0, 0}, {200, 30});
        field = &go.AddComponent<InputField>();
        label = &ui.Box("Text", {0, 0}, {200, 30}, &go).AddComponent<Text>();
        // Links the label to the field, so that tests can compare the stored text with what is
        // shown.
        field->textComponent = label;
        field->onValueChanged.Subscribe([this](const std::string& t) { changed.push_back(t); });
        field->onEndEdit.Subscribe([this](const std::string& t) { ended.push_back(t); });
        field->onSubmit.Subscribe([this](const std::string& t) { submitted.push_back(t); });
    }
    void Type(std::string_view text) { ui.events->TextInput(text); }
    void Key(UiKey k) { ui.events->KeyDown(k); }
};

TEST(InputField, ContentTypesAndTheCharacterLimitFilterTypedAndSetText) {
    using CT = InputField::ContentType;
    struct Case {
        CT type;
        int limit;
        const char* typed;
        const char* expected;
    };
    // Refused characters do not use up the limit: the Pin row drops the letter from "12a345" and
    // still gets four digits. A minus counts only in first place and a decimal point only once,
    // while Alphanumeric accepts no letter outside ASCII.
    const Case cases[] = {
        {CT::Standard, 0, "Hello, мир!", "Hello, мир!"},
        {CT::Standard, 5, "Привет, мир", "Приве"},  // the limit counts characters, not bytes
        {CT::IntegerNumber, 0, "-12-3a4", "-1234"},
        {CT::DecimalNumber, 0, "-1.5.2", "-1.52"},
        {CT::Alphanumeric, 0, "ab c_1Я", "abc1"},
        {CT::Pin, 4, "12a345", "1234"},
        {CT::Standard, 0, "tab\there\nline", "tabhereline"},  // control characters never enter one line
    };
    for (const auto& c : cases) {
        FieldFixture f;
        f.field->SetContentType(c.type);
        f.field->SetCharacterLimit(c.limit);
        f.field->ActivateInputField();
        f.Type(c.typed);
        EXPECT_EQ(f.field->text(), c.expected) << c.typed;
        // Text set from code passes the same filter, even while the field is being edited.
        f.field->SetText(c.typed);
        EXPECT_EQ(f.field->text(), c.expected) << "set: " << c.typed;
    }
    FieldFixture f;
    f.field->SetText("abcdef");
    f.field->SetCharacterLimit(3);
    EXPECT_EQ(f.field->text(), "abc") << "a lower limit cuts the present text";
}

// The text has seven characters but thirteen bytes in UTF-8, so seven stars show that characters
// are counted. The mask affects the display alone; text() keeps the real value.
TEST(InputField, PasswordsAreMaskedPerCharacterButKeptAsTyped) {
    FieldFixture f;
    f.field->SetContentType(InputField::ContentType::Password);
    f.field->ActivateInputField();
    f.Type("пароль1");
    EXPECT_EQ(f.field->text(), "пароль1");
    EXPECT_EQ(f.field->displayText(), "*******");
    EXPECT_EQ(f.label->text, "*******");
    // Changing the type has to refresh the label at once, without another key or frame.
    f.field->SetContentType(InputField::ContentType::Standard);
    EXPECT_EQ(f.label->text, "пароль1");
}

// Caret positions count characters. After Home and "a" the caret is at 1, Right takes it to 2,
// Backspace removes the letter before it and returns to 1, and Delete removes the letter after it
// without moving.
TEST(InputField, CaretEditingKeysAndEvents) {
    FieldFixture f;
    f.Type("ignored");  // not focused: nothing
    EXPECT_EQ(f.field->text(), "");
    f.field->ActivateInputField();
    EXPECT_EQ(f.ui.events->currentSelectedGameObject(), &f.field->gameObject());
    f.Type("мир");
    f.Key(UiKey::Home);
    f.Type("a");
    EXPECT_EQ(f.field->text(), "aмир");
    f.Key(UiKey::Right);
    f.Key(UiKey::Backspace);  // removes the whole two-byte letter
    EXPECT_EQ(f.field->text(), "aир");
    EXPECT_EQ(f.field->caretPosition(), 1);
    f.Key(UiKey::Delete);
    EXPECT_EQ(f.field->text(), "aр");
    f.Key(UiKey::End);
    // The caret is already at the end, so Right must leave it at 2.
    f.Key(UiKey::Right);
    EXPECT_EQ(f.field->caretPosition(), 2);
    // Four edits, four events: moving the caret and typing without focus raise none.
    EXPECT_EQ(f.changed, (std::vector<std::string>{"мир", "aмир", "aир", "aр"}));

    // Enter raises submit as well as end-edit and ends the focus, but not the selection; that is
    // why a later Enter can start editing again.
    f.Key(UiKey::Enter);
    EXPECT_EQ(f.submitted, (std::vector<std::string>{"aр"}));
    EXPECT_EQ(f.ended, (std::vector<std::string>{"aр"}));
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_EQ(f.ui.events->currentSelectedGameObject(), &f.field->gameObject()) << "still selected";
    f.Type("x");
    EXPECT_EQ(f.field->text(), "aр") << "no typing after the edit ended";
    f.Key(UiKey::Enter);
    EXPECT_TRUE(f.field->isFocused()) << "Enter on the selected field edits again";
    f.Key(UiKey::Escape);

    // Escape restores the text from when editing began, and ends the edit.
    f.field->ActivateInputField();
    f.Type("zz");
    f.Key(UiKey::Escape);
    EXPECT_EQ(f.field->text(), "aр");
    EXPECT_EQ(f.ended.back(), "aр");
    // Neither Escape nor the Enter that reopened the field counts as a submission.
    EXPECT_EQ(f.submitted.size(), 1u);
}

TEST(InputField, EndEditHandlerMayRefocusTheField) {
    // The console's pattern: read the line, clear it, focus it again, all in the end-edit handler.
    std::vector<std::string> commands;
    // Declared after commands, so it is destroyed first: the field is still focused at the end,
    // and the teardown ends that edit, which runs the handler once more.
    FieldFixture f;
    f.field->onEndEdit.Subscribe([&](const std::string&) {
        // The field must still hold the line while its handlers run; the handler clears it only
        // after reading.
        commands.push_back(f.field->text());
        f.field->SetText("");
        // The new focus has to survive the rest of the end-edit handling, otherwise "hi" would go
        // nowhere.
        f.field->ActivateInputField();
    });
    f.field->ActivateInputField();
    f.Type("/help");
    f.Key(UiKey::Enter);
    f.Type("hi");
    f.Key(UiKey::KeypadEnter);
    EXPECT_EQ(commands, (std::vector<std::string>{"/help", "hi"}));
    EXPECT_TRUE(f.field->isFocused());
    EXPECT_TRUE(f.ui.events->WantsTextInput());
}

TEST(InputField, MultiLineAndReadOnlyAndNotInteractable) {
    FieldFixture f;
    f.field->lineType = InputField::LineType::MultiLineNewline;
    f.field->ActivateInputField();
    f.Type("a");
    f.Key(UiKey::Enter);
    f.Type("b");
    EXPECT_EQ(f.field->text(), "a\nb");
    EXPECT_TRUE(f.ended.empty());
    // Set in the middle of an edit: from here typing and Backspace change nothing, and the scene
    // stops asking for text input.
    f.field->readOnly = true;
    f.Type("c");
    f.Key(UiKey::Backspace);
    EXPECT_EQ(f.field->text(), "a\nb");
    EXPECT_FALSE(f.ui.events->WantsTextInput());

    FieldFixture g;
    g.field->SetInteractable(false);
    g.field->ActivateInputField();
    EXPECT_FALSE(g.field->isFocused());
    // The point lies inside the field, so it is the interactable flag that keeps the focus away.
    g.ui.Click({10, 10});
    EXPECT_FALSE(g.field->isFocused());
}

// A field's label must not interpret tags, or typing them would restyle or hide part of the text.
TEST(InputField, TypedMarkupIsShownAsTyped) {
    FieldFixture f;
    f.field->ActivateInputField();
    f.Type("<color=red>x</color>");
    EXPECT_EQ(f.label->Runs().at(0).text, "<color=red>x</color>");
}

TEST(Toggle, ClickFlipsAndShowsTheCheckMark) {
    UiScene ui;
    auto& go = ui.ImageBox("toggle", {0, 0}, {20, 20});
    auto& toggle = go.AddComponent<Toggle>();
    // The mark covers the whole toggle, so the click lands on the child's area and must still
    // reach the toggle.
    auto& check = ui.ImageBox("check", {0, 0}, {20, 20}, &go);
    toggle.graphic = check.GetComponent<Graphic>();
    std::vector<bool> seen;
    toggle.onValueChanged.Subscribe([&](bool on) { seen.push_back(on); });
    ui.rt.Step();
    ui.Click({10, 10});
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(check.GetComponent<Graphic>()->enabled());
    ui.events->KeyDown(UiKey::Enter);  // selected by the click: Enter submits
    EXPECT_TRUE(toggle.isOn());
    toggle.SetIsOnWithoutNotify(false);
    // The value is already false from the silent setter, so no third event follows.
    toggle.SetIsOn(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(Button, PressOnlyWhenInteractableAndActive) {
    UiScene ui;
    auto& go = ui.ImageBox("b", {0, 0}, {20, 20});
    auto& button = go.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    button.Press();
    button.SetInteractable(false);
    button.Press();
    ui.Click({10, 10});
    button.SetInteractable(true);
    go.SetActive(false);
    button.Press();
    // The single count comes from the first Press. The call and the click while not interactable,
    // and the call while inactive, add nothing.
    EXPECT_EQ(clicks, 1);
    // The right mouse button does not click.
    go.SetActive(true);
    ui.events->PointerDown(PointerEventData::MOUSE, {10, 10}, PointerButton::Right);
    ui.events->PointerUp(PointerEventData::MOUSE, {10, 10}, PointerButton::Right);
    EXPECT_EQ(clicks, 1);
    // A left click at the same point works, so the right one was refused for its button and not
    // its position.
    ui.Click({10, 10});
    EXPECT_EQ(clicks, 2);
}

TEST(Image, FillOffsetAndScalePickTheAreaDrawnAndTheTextureShown) {
    using Type = Image::Type;
    using Fill = Image::FillMethod;
    struct Case {
        const char* what;
        Type type;
        Fill method;
        float fill;
        glm::vec2 offset, scale;
        Rect area, uv;
    };
    // The texture starts at the offset and spans the scale times the filled part: the tiled bar
    // runs from 0.5 to 0.5 + 2 * 0.5, which is 1.5. A negative scale puts the maximum below the
    // minimum, which mirrors the sprite.
    const Case cases[] = {
        {"whole sprite", Type::Simple, Fill::Horizontal, 1, {0, 0}, {1, 1}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"fill ignored unless filled", Type::Simple, Fill::Horizontal, 0.3f, {0, 0}, {1, 1}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"drifting background", Type::Simple, Fill::Horizontal, 1, {1.5f, -0.25f}, {0.9f, 0.9f}, {{0, 0}, {1, 1}},
         {{1.5f, -0.25f}, {2.4f, 0.65f}}},
        {"mirrored", Type::Sliced, Fill::Horizontal, 1, {1, 0}, {-1, 1}, {{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}},
        {"bar from the left", Type::Filled, Fill::Horizontal, 0.25f, {0, 0}, {1, 1}, {{0, 0}, {0.25f, 1}}, {{0, 0}, {0.25f, 1}}},
        {"bar from the bottom", Type::Filled, Fill::Vertical, 0.5f, {0, 0}, {1, 1}, {{0, 0}, {1, 0.5f}}, {{0, 0}, {1, 0.5f}}},
        {"bar of a tiled sprite", Type::Filled, Fill::Horizontal, 0.5f, {0.5f, 0}, {2, 0.5f}, {{0, 0}, {0.5f, 1}},
         {{0.5f, 0}, {1.5f, 0.5f}}},
        {"empty bar", Type::Filled, Fill::Vertical, 0, {0, 0}, {1, 1}, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
    };
    UiScene ui;
    for (const Case& c : cases) {
        auto& image = *ui.ImageBox(c.what, {0, 0}, {10, 10}).GetComponent<Image>();
        image.type = c.type;
        image.fillMethod = c.method;
        image.SetFillAmount(c.fill);
        image.textureOffset = c.offset;
        image.textureScale = c.scale;
        const Image::Quad q = image.DrawnQuad();
        EXPECT_EQ(q.area, c.area) << c.what;
        EXPECT_EQ(q.uv.min, c.uv.min) << c.what;
        // The far corner is a sum of floats such as 1.5 + 0.9, so it gets a tolerance; the near
        // corner is the offset itself and is compared exactly.
        EXPECT_NEAR(q.uv.max.x, c.uv.max.x, 1e-6f) << c.what;
        EXPECT_NEAR(q.uv.max.y, c.uv.max.y, 1e-6f) << c.what;
    }
}

}  // namespace
}  // namespace qs::ui
