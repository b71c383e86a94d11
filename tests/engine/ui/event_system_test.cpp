// Pointer and keyboard dispatch: the order of events, which widget is on top, sorting orders,
// raycasters, canvas groups and masks, selection, several fingers, drags inside scroll views.
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic_collector.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "support/ui_scene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qs::ui {
namespace {

using test::UiScene;
using Journal = std::vector<std::string>;

// Notes every event it receives as "<object>.<event>".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler,
                 public ISelectHandler,
                 public IDeselectHandler {
public:
    // The journal is held by reference, so several recorders can write to one list and the order
    // of events across different widgets can be compared.
    explicit Recorder(Journal& j) : _j(j) {}
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("potentialDrag"); }
    void OnBeginDrag(PointerEventData&) override { Note("beginDrag"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("endDrag"); }
    // Besides the note, this keeps the object that was being dragged, so a test can check where
    // the drop came from. It stays null until a drop arrives.
    void OnDrop(PointerEventData& e) override {
        Note("drop");
        lastDropped = e.pointerDrag.Get();
    }
    void OnScroll(PointerEventData&) override { Note("scroll"); }
    void OnSelect() override { Note("select"); }
    void OnDeselect() override { Note("deselect"); }
    GameObject* lastDropped = nullptr;

private:
    // Joins the object's name and the event, for example "a.enter", so entries can be told apart
    // when widgets share a journal.
    void Note(const char* what) { _j.push_back(gameObject().name() + "." + what); }
    Journal& _j;
};

// The pointer id of the mouse. Tests with fingers use ids such as 0 and 1 instead, and each id has
// its own press and hover state.
constexpr int MOUSE = PointerEventData::MOUSE;

TEST(EventSystem, ClickDispatchesEnterDownUpClickInOrder) {
    UiScene ui;
    Journal j;
    // The box covers x from 100 to 200 and y from 100 to 150, so (150, 120) is inside it while
    // (10, 10) and (300, 300) are outside.
    ui.ImageBox("a", {100, 100}, {100, 50}).AddComponent<Recorder>(j);
    ui.events->PointerMove(MOUSE, {10, 10});
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(ui.events->IsPointerOverGameObject());
    ui.events->PointerMove(MOUSE, {150, 120});
    EXPECT_TRUE(ui.events->IsPointerOverGameObject());
    // The pointer already rests on the widget, so the click adds no second enter; it goes straight
    // to down, potentialDrag, up and click.
    ui.Click({150, 120});
    ui.events->PointerMove(MOUSE, {300, 300});
    EXPECT_EQ(j, (Journal{"a.enter", "a.down", "a.potentialDrag", "a.up", "a.click", "a.exit"}));
}

TEST(EventSystem, ReleaseAwayFromThePressedWidgetIsNoClick) {
    UiScene ui;
    Journal j;
    ui.ImageBox("a", {100, 100}, {100, 50}).AddComponent<Recorder>(j);
    ui.events->PointerDown(MOUSE, {150, 120});
    ui.events->PointerMove(MOUSE, {155, 122});  // inside the drag threshold: no drag yet
    // The release point is far from the press, so the release first acts as a move: the pointer
    // leaves the widget and the drag threshold is passed. That is why exit, beginDrag and drag
    // come before up. The pressed widget still receives up and endDrag, but no click.
    ui.events->PointerUp(MOUSE, {400, 400});
    EXPECT_EQ(j, (Journal{"a.enter", "a.down", "a.potentialDrag", "a.exit", "a.beginDrag", "a.drag", "a.up", "a.endDrag"}));
}

TEST(EventSystem, DragAndDropFromOneWidgetOntoAnother) {
    UiScene ui;
    Journal j;
    auto& source = ui.ImageBox("source", {0, 0}, {50, 50});
    source.AddComponent<Recorder>(j);
    auto& target = ui.ImageBox("target", {200, 0}, {50, 50});
    auto& drop = target.AddComponent<Recorder>(j);
    ui.events->PointerDown(MOUSE, {25, 25});
    // This one move leaves the source and passes the threshold, so it yields exit, beginDrag and
    // the first drag together.
    ui.events->PointerMove(MOUSE, {100, 25});
    // The target is entered because hovering follows the pointer during a drag, while the drag
    // event itself still goes to the source.
    ui.events->PointerMove(MOUSE, {225, 25});
    // On release the source gets up first, then the target gets the drop, and endDrag comes last,
    // so the source can learn from the drop whether it was accepted.
    ui.events->PointerUp(MOUSE, {225, 25});
    EXPECT_EQ(j, (Journal{"source.enter", "source.down", "source.potentialDrag", "source.exit", "source.beginDrag",
                          "source.drag", "target.enter", "source.drag", "source.up", "target.drop", "source.endDrag"}));
    EXPECT_EQ(drop.lastDropped, &source) << "the drop names the dragged object";
}

TEST(EventSystem, TopmostWidgetTakesTheHitAndEventsBubbleToHandlers) {
    UiScene ui;
    Journal j;
    ui.ImageBox("below", {0, 0}, {100, 100}).AddComponent<Recorder>(j);
    auto& above = ui.ImageBox("above", {50, 50}, {100, 100});  // a later sibling draws on top
    above.AddComponent<Recorder>(j);
    // A plain image inside `above`, with no handler: its clicks go to `above`.
    ui.ImageBox("icon", {10, 10}, {20, 20}, &above);
    ui.Click({75, 75});
    // Only the lower box covers this point, because the upper one starts at 50 on both axes.
    ui.Click({25, 25});
    ui.Click({65, 65});  // on the icon
    // Enter, down and up events of the same clicks are also in the journal; only the clicks matter
    // for who took the hit.
    Journal clicks;
    for (const auto& e : j)
        if (e.ends_with(".click")) clicks.push_back(e);
    EXPECT_EQ(clicks, (Journal{"above.click", "below.click", "above.click"}));
    // The icon is placed relative to its parent, so it covers 60 to 80 on both axes. All three
    // images contain this point, and the list runs from the topmost to the lowest.
    auto hits = ui.events->RaycastAll({65, 65});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject->name(), "icon");
    EXPECT_EQ(hits[1].gameObject->name(), "above");
    EXPECT_EQ(hits[2].gameObject->name(), "below");
}

TEST(EventSystem, HigherSortingOrderCanvasIsOnTopAndRaycastersDecideInput) {
    UiScene ui;
    Journal j;
    ui.ImageBox("low", {0, 0}, {100, 100}).AddComponent<Recorder>(j);
    // A canvas made earlier but sorted higher, and one without any raycaster.
    auto& overlayObject = ui.rt->scenes().Active().CreateObject("Overlay");
    auto& overlay = overlayObject.AddComponent<Canvas>();
    // Both boxes cover the same square, so the sorting order alone decides which of them is hit.
    overlay.sortingOrder = 5;
    auto& raycaster = overlayObject.AddComponent<GraphicRaycaster>();
    ui.ImageBox("high", {0, 0}, {100, 100}, &overlayObject).AddComponent<Recorder>(j);
    ui.Click({50, 50});
    // Click is the last event a press and release produces, so the final entry names the widget
    // that took it.
    EXPECT_EQ(j.back(), "high.click");

    // The dedicated-server notice: a raycaster that is switched off lets the pointer through.
    raycaster.SetEnabled(false);
    // Without clearing, entries from the first click would remain and could hide a second click
    // that reached nothing.
    j.clear();
    ui.Click({50, 50});
    EXPECT_EQ(j.back(), "low.click");
    // Drawing does not depend on the raycaster: both images are still collected, in drawing order
    // with the topmost last.
    auto draw = GraphicCollector::Collect(*ui.rt);
    ASSERT_EQ(draw.size(), 2u);
    EXPECT_EQ(draw.back().graphic->gameObject().name(), "high") << "still drawn on top";
}

TEST(EventSystem, CanvasGroupsBlockRaycastsDisableWidgetsAndFade) {
    UiScene ui;
    Journal j;
    // This recorder lies under the whole panel and acts as a detector: it hears something only
    // when the pointer passes through the button.
    ui.ImageBox("below", {0, 0}, {100, 100}).AddComponent<Recorder>(j);
    auto& panel = ui.Box("panel", {0, 0}, {100, 100});
    auto& group = panel.AddComponent<CanvasGroup>();
    auto& buttonObject = ui.ImageBox("button", {0, 0}, {100, 100}, &panel);
    auto& button = buttonObject.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });

    ui.Click({50, 50});
    EXPECT_EQ(clicks, 1);
    // The two flags are independent. This one stops the button from reacting but leaves it as a
    // target, so the click is swallowed and the widget below hears nothing.
    group.interactable = false;
    ui.Click({50, 50});
    EXPECT_EQ(clicks, 1) << "a non-interactable group disables the button";
    EXPECT_EQ(button.currentSelectionState(), Selectable::SelectionState::Disabled);
    EXPECT_TRUE(j.empty()) << "but it still takes the pointer";

    // With raycasts unblocked, everything under the group is skipped in the hit test and the box
    // below takes the click.
    group.blocksRaycasts = false;
    ui.Click({50, 50});
    EXPECT_EQ(j.back(), "below.click") << "the pointer goes through";

    // A group that ignores its parents is ruled by itself alone; alpha multiplies down the tree.
    group.interactable = group.blocksRaycasts = true;
    ui.rt.Step();  // the button's tint leaves the disabled colour
    group.alpha = 0.5f;
    auto& inner = buttonObject.AddComponent<CanvasGroup>();
    inner.alpha = 0.5f;
    auto draw = GraphicCollector::Collect(*ui.rt);
    // The panel's alpha of 0.5 and the inner group's 0.5 multiply to 0.25.
    EXPECT_FLOAT_EQ(draw.back().color.a, 0.25f);
    // The panel's group no longer counts for the button, so only the inner group's own 0.5
    // remains.
    inner.ignoreParentGroups = true;
    draw = GraphicCollector::Collect(*ui.rt);
    EXPECT_FLOAT_EQ(draw.back().color.a, 0.5f);
    // The inner group keeps its default flags, so the button takes clicks again and the count goes
    // from 1 to 2.
    ui.Click({50, 50});
    EXPECT_EQ(clicks, 2);
}

TEST(EventSystem, MaskedOutPartsAreNotHit) {
    UiScene ui;
    Journal j;
    auto& viewport = ui.Box("viewport", {0, 0}, {100, 100});
    viewport.AddComponent<RectMask2D>();
    // The row covers y from 50 to 150 while the viewport ends at 100, so a point at y 75 is
    // visible and one at 125 is masked out.
    ui.ImageBox("row", {0, 50}, {100, 100}, &viewport).AddComponent<Recorder>(j);  // half sticks out at the top
    ui.Click({50, 75});
    ui.Click({50, 125});
    // Both clicks land within the row's own rectangle; only the one inside the mask may count.
    EXPECT_EQ(std::count(j.begin(), j.end(), "row.click"), 1);
    EXPECT_TRUE(ui.events->RaycastAll({50, 125}).empty());
    auto draw = GraphicCollector::Collect(*ui.rt);
    ASSERT_EQ(draw.size(), 1u);
    // A row that is partly outside is still collected as a whole and carries the viewport's
    // rectangle as its clip.
    EXPECT_TRUE(draw[0].clipped);
    EXPECT_EQ(draw[0].clip, (Rect{{0, 0}, {100, 100}})) << "drawn clipped to the viewport";
}

TEST(EventSystem, PressingSelectsAndPressingElsewhereDeselects) {
    UiScene ui;
    Journal j;
    auto& fieldObject = ui.ImageBox("field", {0, 0}, {200, 30});
    auto& field = fieldObject.AddComponent<InputField>();
    std::vector<std::string> ended;
    field.onEndEdit.Subscribe([&](const std::string& t) { ended.push_back(t); });
    ui.ImageBox("other", {0, 100}, {50, 50}).AddComponent<Recorder>(j);

    // The press selects the field and gives it the focus, and from then on the event system
    // reports that it wants text input.
    ui.Click({10, 10});
    EXPECT_EQ(ui.events->currentSelectedGameObject(), &fieldObject);
    EXPECT_TRUE(field.isFocused());
    EXPECT_TRUE(ui.events->WantsTextInput());
    // Typed text goes to the event system, which passes it to the selected object, so no field is
    // named here.
    ui.events->TextInput("hi");
    // Pressing another widget takes the selection away, and losing it ends the edit. onEndEdit
    // therefore reports "hi" exactly once, without an Enter key.
    ui.Click({25, 125});
    EXPECT_EQ(ui.events->currentSelectedGameObject(), nullptr) << "the recorder has no down-select of its own";
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"hi"}));
    EXPECT_FALSE(ui.events->WantsTextInput());
}

TEST(EventSystem, FingersAreTrackedApartAndStopHoveringWhenLifted) {
    UiScene ui;
    Journal j;
    auto& left = ui.ImageBox("left", {0, 0}, {100, 100});
    left.AddComponent<Recorder>(j);
    ui.ImageBox("right", {600, 0}, {100, 100}).AddComponent<Recorder>(j);
    // Two fingers are down at the same time on separate widgets. Each release must finish its own
    // press and leave the other finger's state alone.
    ui.events->PointerDown(0, {50, 50});
    ui.events->PointerDown(1, {650, 50});
    ui.events->PointerUp(0, {50, 50});
    // A lifted finger no longer points anywhere, unlike a mouse, so its widget also gets an exit
    // right after the click.
    EXPECT_FALSE(ui.events->IsPointerOverGameObject(0));
    EXPECT_TRUE(ui.events->IsPointerOverGameObject(1));
    ui.events->PointerUp(1, {650, 50});
    EXPECT_EQ(j, (Journal{"left.enter", "left.down", "left.potentialDrag", "right.enter", "right.down",
                          "right.potentialDrag", "left.up", "left.click", "left.exit", "right.up", "right.click",
                          "right.exit"}));
    // A cancelled touch ends its press without a click.
    j.clear();
    ui.events->PointerDown(2, {50, 50});
    // Leaving with the press still held delivers up, so the widget can return to its normal look,
    // and then exit; click is left out.
    ui.events->PointerLeave(2);
    EXPECT_EQ(j, (Journal{"left.enter", "left.down", "left.potentialDrag", "left.up", "left.exit"}));
}

TEST(EventSystem, HoverFollowsAPanelClosingUnderAStillPointer) {
    // The pause menu closes while the mouse rests on it: the pointer is over nothing any more,
    // so the next click in the world is not taken for a UI click.
    UiScene ui;
    Journal j;
    auto& menu = ui.ImageBox("menu", {0, 0}, {100, 100});
    menu.AddComponent<Recorder>(j);
    ui.events->PointerMove(MOUSE, {50, 50});
    EXPECT_TRUE(ui.events->IsPointerOverGameObject());
    menu.SetActive(false);
    // No pointer event is sent here. The frame itself has to repeat the hit test at the last known
    // position and notice that the menu is gone.
    ui.rt.Step();
    EXPECT_FALSE(ui.events->IsPointerOverGameObject());
    menu.SetActive(true);
    // The same refresh works the other way: the menu appears under the resting pointer and is
    // entered without any movement.
    ui.rt.Step();
    EXPECT_TRUE(ui.events->IsPointerOverGameObject());
    // An inactive object hears nothing, its exit included; it is entered afresh when it returns.
    EXPECT_EQ(j, (Journal{"menu.enter", "menu.enter"}));
}

TEST(EventSystem, EachRuntimeHasItsOwnCanvasesAndEventSystem) {
    UiScene host, client;
    Journal j;
    // Both widgets sit at the same place and write to one journal, so an event that crossed into
    // the wrong runtime would show up as a "host" entry.
    host.ImageBox("hostButton", {0, 0}, {100, 100}).AddComponent<Recorder>(j);
    client.ImageBox("clientButton", {0, 0}, {100, 100}).AddComponent<Recorder>(j);
    // The current event system is looked up by runtime, so two scenes in one process each find
    // their own.
    EXPECT_EQ(EventSystem::Current(*host.rt), host.events);
    EXPECT_EQ(EventSystem::Current(*client.rt), client.events);
    client.Click({50, 50});
    EXPECT_EQ(j.back(), "clientButton.click");
    EXPECT_EQ(std::count_if(j.begin(), j.end(), [](const std::string& e) { return e.starts_with("host"); }), 0);
}

// Always throws from its click handler, to show what happens to other handlers on the same object.
class Thrower : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { throw std::runtime_error("boom"); }
};

TEST(EventSystem, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    UiScene ui;
    auto& go = ui.ImageBox("b", {0, 0}, {50, 50});
    go.AddComponent<Thrower>();
    // The button shares its object with the throwing component, so both receive the same click.
    // The exception has to be caught around each handler for the button's count to reach 1.
    auto& button = go.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    ui.Click({10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ui.rt.log.Contains("boom"));
}

TEST(EventSystem, DestroyedWidgetsLeaveNoDanglingState) {
    UiScene ui;
    Journal j;
    auto& a = ui.ImageBox("a", {0, 0}, {50, 50});
    a.AddComponent<Recorder>(j);
    // Starts a press that is still open when its widget disappears, so the event system holds
    // references to an object about to be destroyed.
    ui.events->PointerDown(MOUSE, {10, 10});
    Destroy(&a);
    // Destruction is carried out by the frame, so the widget is really gone before the pointer
    // moves again.
    ui.rt.Step();
    ui.events->PointerMove(MOUSE, {30, 30});
    // The move and the release find neither a pressed nor a hovered object. The journal stays at
    // the three events of the press, with no drag, up or exit.
    ui.events->PointerUp(MOUSE, {30, 30});
    EXPECT_FALSE(ui.events->IsPointerOverGameObject());
    EXPECT_EQ(j, (Journal{"a.enter", "a.down", "a.potentialDrag"}));
}

// A scroll view over a list of buttons, the console's shape: viewport, content, rows.
struct ScrollFixture {
    UiScene ui;
    GameObject* view;
    ScrollRect* scroll;
    RectTransform* content;
    Button* row;
    int rowClicks = 0;

    ScrollFixture() {
        view = &ui.ImageBox("Scroll View", {100, 100}, {200, 100});
        // The mask limits both drawing and hits to the view, which covers x from 100 to 300 and y
        // from 100 to 200.
        view->AddComponent<RectMask2D>();
        scroll = &view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        auto& c = ui.Box("Content", {0, 0}, {200, 400}, view);
        content = c.GetComponent<RectTransform>();
        // Anchoring to the top edge with a pivot at the top makes position 0 mean that the
        // content's top meets the view's top. Positive y then moves the content up and shows rows
        // further down.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        // The width is stretched between the anchors, so 0 means as wide as the view. The height
        // of 400 against a view of 100 leaves 300 to scroll.
        content->sizeDelta = {0, 400};
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        // The row fills the top 50 of the content, which puts it at y from 150 to 200 on screen
        // while the view is scrolled to the top.
        auto& r = ui.ImageBox("Row", {0, 350}, {200, 50}, &c);
        row = &r.AddComponent<Button>();
        // The callback keeps a pointer to this fixture, so the fixture must stay where it was
        // built.
        row->onClick.Subscribe([this] { ++rowClicks; });
        scroll->scrollSensitivity = 10;
    }
};

TEST(ScrollRect, DraggingScrollsTheContentAndCancelsTheRowClick) {
    ScrollFixture f;
    auto& es = *f.ui.events;
    EXPECT_FLOAT_EQ(f.scroll->verticalNormalizedPosition(), 1) << "starts at the top";
    es.PointerDown(MOUSE, {200, 180});  // on the first row
    // Moving 50 up carries the content along by 50, which is past the drag threshold.
    es.PointerMove(MOUSE, {200, 230});
    es.PointerUp(MOUSE, {200, 230});
    EXPECT_EQ(f.rowClicks, 0);
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 50);
    // The normalized position runs from 1 at the top to 0 at the bottom, so 50 of the 300
    // scrollable units gives 1 - 50 / 300, about 0.833.
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 1 - 50.0f / 300, 1e-5);

    // Clamped: dragging far past the end stops at the bottom.
    es.PointerDown(MOUSE, {200, 110});
    es.PointerMove(MOUSE, {200, 2000});
    es.PointerUp(MOUSE, {200, 2000});
    // The drag would carry the content from 50 to 1940, but it is held at 300, where the content's
    // lower edge meets the view's.
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 300);
    EXPECT_FLOAT_EQ(f.scroll->verticalNormalizedPosition(), 0);

    // The wheel: one step up moves the view up by the sensitivity.
    es.Scroll(MOUSE, {200, 150}, {0, 1});
    // One step of the wheel at a sensitivity of 10 takes the content from 300 back to 290.
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 290);
    f.scroll->SetVerticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 0);
    // Scrolling back to the top has returned the row to the point that is clicked here.
    f.ui.Click({200, 180});
    EXPECT_EQ(f.rowClicks, 1) << "a click without a drag still reaches the row";
}

TEST(Slider, PressAndDragSetTheValueAlongTheSlider) {
    UiScene ui;
    // The slider spans x from 100 to 300, so each 100 units of movement correspond to 1 in value
    // once the maximum is 2.
    auto& go = ui.ImageBox("slider", {100, 100}, {200, 20});
    auto& slider = go.AddComponent<Slider>();
    slider.SetMaxValue(2);
    slider.SetWholeNumbers(true);
    std::vector<float> seen;
    slider.onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
    // (260 - 100) / 200 = 0.8 of the range is 1.6 and rounds to 2. The press alone already sets
    // the value, with no move needed.
    ui.events->PointerDown(MOUSE, {260, 110});  // 80%: rounds to 2
    // (205 - 100) / 200 = 0.525 of the range is 1.05, which rounds to 1.
    ui.events->PointerMove(MOUSE, {205, 110});  // 52.5%: rounds to 1, no drag threshold for sliders
    ui.events->PointerMove(MOUSE, {50, 110});   // past the start: clamped
    ui.events->PointerUp(MOUSE, {50, 110});
    // The release happens at the last position, so it changes nothing and adds no fourth
    // notification.
    EXPECT_EQ(seen, (std::vector<float>{2, 1, 0}));
}

}  // namespace
}  // namespace qs::ui
